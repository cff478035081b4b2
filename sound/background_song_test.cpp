// The background song in the built program: what is heard when, and that nothing of it
// shows in the dialogue.

#include "sound/background_song.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "sound/audio_test_support.h"
#include "testing/test_process.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> diskAudio(const std::string& rawPath) {
    return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + rawPath};
}

// A short steady tone as the song, in a new directory; returns the directory.
std::string directoryWithToneSong(double seconds) {
    const std::string directory = makeTempDirectory();
    writeToneMp3(directory + "/Song.mp3", seconds);
    return directory;
}

TEST(BackgroundSong, PlaysFromTheFirstMenuAndAgainAtTheMenuAfterItEnded) {
    const std::string directory = directoryWithToneSong(2.5);
    const std::string raw = directory + "/out.raw";
    // Two coin flips while the song plays, then a third that waits for its count until
    // well after the song has ended.
    const VqlRun run = runTyped(directory, diskAudio(raw),
                                {{0.6, "2\n"},
                                 {0.9, "1\n"},
                                 {1.3, "2\n"},
                                 {1.5, "1\n"},
                                 {1.8, "2\n"},
                                 {4.5, "1\n"},
                                 {5.5, "9\n"}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");

    const auto heard = audibleStretches(raw);
    ASSERT_EQ(heard.size(), 2u) << describe(heard);
    // From the first menu, the whole song once: the menus in between did not restart it.
    EXPECT_LT(heard[0].start, 0.3) << describe(heard);
    EXPECT_NEAR(heard[0].end - heard[0].start, 2.5, 0.3) << describe(heard);
    // Silence while the coin flip waits, then the song again from the next menu on. The
    // recording starts a little after vql does and may fall behind on a busy machine, so
    // the menu at 4.5 s may come somewhat earlier in it, but never later.
    EXPECT_GT(heard[1].start, 3.9) << describe(heard);
    EXPECT_LT(heard[1].start, 4.8) << describe(heard);
    EXPECT_NEAR(heard[1].end, recordedSeconds(raw), 0.2) << describe(heard);
}

// A whole dialogue through every tool whose output does not depend on the clock.
const std::string dialogue =
    "2\n4\n4\n2\n2\n5\ngo end\n7x\n3 1 7\n8\nabc\n6\napple apple\napple done\n9\n";

// Where the song comes from and whether there is a sound device.
struct SongCase {
    const char* name;
    std::function<void(const std::string& directory)> prepare;
    bool soundDevice;
};

const fs::path bundledSong = fs::path(VQL_SOURCE_DIR) / "assets" / "Song.mp3";

std::string randomBytes(std::size_t count) {
    std::mt19937 generator(20261215);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

const SongCase songCases[] = {
    {"NoSong", [](const std::string&) {}, true},
    {"BundledSong", [](const std::string& d) { fs::copy_file(bundledSong, d + "/Song.mp3"); },
     true},
    {"BundledSongWithoutASoundDevice",
     [](const std::string& d) { fs::copy_file(bundledSong, d + "/Song.mp3"); }, false},
    {"EmptySong", [](const std::string& d) { writeFile(d + "/Song.mp3", ""); }, true},
    {"RandomBytes", [](const std::string& d) { writeFile(d + "/Song.mp3", randomBytes(20000)); },
     true},
    {"TruncatedSong",
     [](const std::string& d) {
         writeFile(d + "/Song.mp3", readFile(bundledSong.string()).substr(0, 3000));
     },
     true},
    {"DamagedInTheMiddle",
     [](const std::string& d) {
         std::string song = readFile(bundledSong.string());
         song.replace(4000, 3000, randomBytes(3000));
         writeFile(d + "/Song.mp3", song);
     },
     true},
    {"SongIsADirectory", [](const std::string& d) { fs::create_directory(d + "/Song.mp3"); }, true},
    // Opening a FIFO waits for a writer, and none ever comes.
    {"SongIsAFifo", [](const std::string& d) { mkfifo((d + "/Song.mp3").c_str(), 0644); }, true},
};

void PrintTo(const SongCase& songCase, std::ostream* out) {
    *out << songCase.name;
}

class BackgroundSongDialogue : public testing::TestWithParam<SongCase> {};

// The song plays for a second at the menu, so damage in its first second is decoded.
TEST_P(BackgroundSongDialogue, TranscriptIsTheSameAndStandardErrorEmpty) {
    static const VqlRun silent =
        runTyped(makeTempDirectory(), {"SDL_AUDIODRIVER=dummy"}, {{0, dialogue}});
    ASSERT_EQ(silent.exitCode, 0);

    const std::string directory = makeTempDirectory();
    GetParam().prepare(directory);
    const std::string raw =
        GetParam().soundDevice ? directory + "/out.raw" : directory + "/missing/out.raw";
    const std::string beforeExit = dialogue.substr(0, dialogue.size() - 2);
    const VqlRun run = runTyped(directory, diskAudio(raw), {{0, beforeExit}, {1.0, "9\n"}});
    EXPECT_EQ(run.out, silent.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Song, BackgroundSongDialogue, testing::ValuesIn(songCases),
                         [](const testing::TestParamInfo<SongCase>& info) {
                             return info.param.name;
                         });

TEST(BackgroundSong, TheBundledSongIsHeardAtTheMenu) {
    const std::string directory = makeTempDirectory();
    fs::copy_file(bundledSong, directory + "/Song.mp3");
    const std::string raw = directory + "/out.raw";
    const VqlRun run = runTyped(directory, diskAudio(raw), {{1.0, "9\n"}});
    EXPECT_EQ(run.exitCode, 0);
    const auto heard = audibleStretches(raw);
    ASSERT_FALSE(heard.empty());
    EXPECT_LT(heard[0].start, 0.3) << describe(heard);
}

}  // namespace
