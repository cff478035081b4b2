#include "sound/background_song.h"

void startBackgroundSong() {}

void keepBackgroundSongPlaying() {}
