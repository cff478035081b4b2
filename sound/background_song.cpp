#include "sound/background_song.h"

StreamSound backgroundSong;

void startBackgroundSong() {
    backgroundSong.load("Song.mp3");
}

void keepBackgroundSongPlaying() {
    // Played again as it is, without a rewind: a finished stream starts from its beginning.
    if (!backgroundSong.isPlaying()) {
        backgroundSong.play();
    }
}
