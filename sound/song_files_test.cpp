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

namespace {

// A file the user names as the song: what it starts with decides whether it is an MP3
// file, and what is not a readable regular file is said so, in the system's words.
TEST(SongFileProblem, TakesWhatStartsAsMp3AndSaysWhyNotOtherwise) {
    const fs::path folder =
        fs::temp_directory_path() /
        ("vql-song-problem-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(folder / "directory");
    const struct {
        const char* name;
        std::string bytes;
        bool mp3;
    } files[] = {
        {"id3.mp3", std::string("ID3\x04\x00", 5), true},
        // MPEG-1 layer III at 128 kbit/s and 44100 Hz, with and without a CRC; MPEG-2 and
        // 2.5 at a low rate; layers I and II.
        {"mpeg1.mp3", std::string("\xff\xfb\x90\x44", 4), true},
        {"crc.mp3", std::string("\xff\xfa\x90\x44", 4), true},
        {"mpeg2.mp3", std::string("\xff\xf3\x14\xc4", 4), true},
        {"mpeg25.mp3", std::string("\xff\xe3\x18\xc4", 4), true},
        {"layer2.mp3", std::string("\xff\xfd\x90\x04", 4), true},
        {"layer1.mp3", std::string("\xff\xff\x90\x04", 4), true},
        {"free-rate.mp3", std::string("\xff\xfb\x00\x44", 4), true},
        {"rate-48000.mp3", std::string("\xff\xfb\x94\x44", 4), true},
        // The same with one part that does not exist: the sync cut short, a reserved version,
        // a reserved layer, a bit rate of 15 and a reserved sample rate.
        {"short-sync.mp3", std::string("\xff\xdb\x90\x44", 4), false},
        {"version.mp3", std::string("\xff\xeb\x90\x44", 4), false},
        {"layer.mp3", std::string("\xff\xf9\x90\x44", 4), false},
        {"bit-rate.mp3", std::string("\xff\xfb\xf0\x44", 4), false},
        {"sample-rate.mp3", std::string("\xff\xfb\x9c\x44", 4), false},
        {"id3-short.mp3", "ID", false},
        {"id3-lower.mp3", "id3\x04", false},
        {"three.mp3", std::string("\xff\xfb\x90", 3), false},
        {"empty.mp3", "", false},
        {"text.mp3", "a list of songs\n", false},
        {"wave.mp3", "RIFF\x24\x00\x00\x00WAVEfmt ", false},
        {"ogg.mp3", "OggS\x00\x02", false},
    };
    for (const auto& file : files) {
        std::ofstream(folder / file.name, std::ios::binary) << file.bytes;
        EXPECT_EQ(songFileProblem(folder / file.name), file.mp3 ? "" : "not an MP3 file")
            << file.name;
    }
    EXPECT_EQ(songFileProblem(folder / "directory"), "not a regular file");
    std::error_code missing;
    EXPECT_FALSE(fs::exists(fs::status(folder / "missing.mp3", missing)));
    EXPECT_EQ(songFileProblem(folder / "missing.mp3"), missing.message());
    EXPECT_FALSE(missing.message().empty());
#ifndef _WIN32
    EXPECT_EQ(songFileProblem("/dev/null"), "not a regular file");
#endif
    fs::remove_all(folder);
}

}  // namespace
