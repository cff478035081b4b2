// Where the song is looked for.

#include "sound/song_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Where the song is looked for: the first candidate that exists decides.
TEST(FindSong, TheFirstThatExistsIsTheSongIfItIsARegularFile) {
    const fs::path folder =
        fs::temp_directory_path() /
        ("vql-find-song-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(folder / "directory");
    const fs::path first = folder / "first.mp3";
    const fs::path second = folder / "second.mp3";
    const fs::path empty = folder / "empty.mp3";
    std::ofstream(first) << "first";
    std::ofstream(second) << "second";
    std::ofstream{empty};
    const fs::path missing = folder / "missing.mp3";
    const fs::path directory = folder / "directory";

    struct Case {
        std::vector<fs::path> candidates;
        fs::path song;
    };
    const Case cases[] = {
        {{}, {}},
        {{missing}, {}},
        {{first, second}, first},
        {{missing, second, first}, second},
        // An empty file is a file: it is chosen, and then plays nothing.
        {{empty, first}, empty},
        // Something that is not a file hides the songs after it.
        {{directory, first}, {}},
        {{missing, directory, first}, {}},
#ifndef _WIN32
        {{"/dev/null", first}, {}},
#endif
    };
    for (const Case& c : cases) {
        std::string names;
        for (const fs::path& candidate : c.candidates) {
            names += candidate.filename().string() + " ";
        }
        EXPECT_EQ(findSong(c.candidates), c.song) << names;
    }
    fs::remove_all(folder);
}

}  // namespace
