#include "sound/background_song.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "console/signals.h"
#include "sound/song_files.h"
#include "sound/sound.h"

namespace {

// Empty when there is nothing to play.
std::string songFile;
// Made by the starter thread; never destroyed, like the sound system it plays through.
StreamSound* backgroundSong = nullptr;
std::thread starter;
bool starterLaunched = false;
// Set by the starter thread once backgroundSong is made, opened and played; from then on
// only main's thread touches it.
std::atomic<bool> songStarted{false};

void startLibraryAndSong() {
    // The program's signals are main's to handle: none may interrupt the library's start.
    blockHandledSignals();
    try {
        backgroundSong = new StreamSound;
        backgroundSong->load(songFile.c_str());
        backgroundSong->play();
        songStarted.store(true, std::memory_order_release);
    } catch (...) {
        // Music is never worth a failure: without memory for it, the program runs silent.
    }
}

}  // namespace

void startBackgroundSong() {
    for (const std::filesystem::path& candidate : songCandidates()) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(candidate, error);
        if (!std::filesystem::exists(status)) {
            continue;
        }
        // Only a regular file: opening a FIFO waits for a writer that may never come, and a
        // device may never end. Whatever it is, the first song that exists is the one.
        if (std::filesystem::is_regular_file(status)) {
            songFile = candidate.string();
        }
        return;
    }
}

void keepBackgroundSongPlaying() {
    if (songFile.empty()) {
        return;
    }
    if (!starterLaunched) {
        starterLaunched = true;
        try {
            starter = std::thread(startLibraryAndSong);
        } catch (const std::system_error&) {
            // No thread to spare (a tight process limit): no music either.
        }
        return;
    }
    // Until the starter is done, the song is starting: leave it alone.
    if (!songStarted.load(std::memory_order_acquire)) {
        return;
    }
    // Played again as it is, without a rewind: a finished stream starts from its beginning.
    if (!backgroundSong->isPlaying()) {
        backgroundSong->play();
    }
}

void finishBackgroundSong() {
    if (starter.joinable()) {
        starter.join();
    }
}
