#include "sound/background_song.h"

#include <filesystem>
#include <system_error>

StreamSound backgroundSong;

void startBackgroundSong() {
    // Only a regular file: opening a FIFO waits for a writer that may never come, and a
    // device may never end.
    std::error_code error;
    if (std::filesystem::is_regular_file("Song.mp3", error)) {
        backgroundSong.load("Song.mp3");
    }
}

void keepBackgroundSongPlaying() {
    // Played again as it is, without a rewind: a finished stream starts from its beginning.
    if (!backgroundSong.isPlaying()) {
        backgroundSong.play();
    }
}
