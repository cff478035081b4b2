#pragma once

#include "sound/sound.h"

// The song the program plays for as long as it runs. Constructed during static
// initialisation, so the audio library starts before the first line of output.
extern StreamSound backgroundSong;

// Opens "Song.mp3" from the current directory for the background song if it is a regular
// file; plays nothing yet.
void startBackgroundSong();

// Starts the background song again if it is not playing. Called before every menu.
void keepBackgroundSongPlaying();
