// The background song in the built program: what is heard when, and that nothing of it
// shows in the dialogue.

#include "sound/background_song.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "shell/test_process.h"
#include "sound/audio_test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Input typed at a time, in seconds after the start.
struct Typed {
    double at;
    std::string text;
};

struct ScriptedRun {
    std::string out;
    std::string err;
    int exitCode = -1;  // -1 when it did not exit by itself
};

// Runs vql in directory with exactly the given environment, typing the input into a pipe
// at the given times, then closing it. vql is killed if it has not ended 20 s later.
ScriptedRun runTyped(const std::string& directory, const std::vector<std::string>& environment,
                     const std::vector<Typed>& typing) {
    const std::string scratch = makeTempDirectory();
    int input[2];
    if (pipe(input) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> entries = environment;
    std::vector<char*> envp;
    for (std::string& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(VQL_BINARY), nullptr};

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int out = open((scratch + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((scratch + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(directory.c_str()) != 0) {
            _exit(127);
        }
        dup2(input[0], STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        close(input[0]);
        close(input[1]);
        execve(VQL_BINARY, argv, envp.data());
        _exit(127);
    }
    close(input[0]);
    // A vql that ended early must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    for (const Typed& step : typing) {
        std::this_thread::sleep_until(start + std::chrono::duration<double>(step.at));
        [[maybe_unused]] const auto written = write(input[1], step.text.data(), step.text.size());
    }
    close(input[1]);

    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ScriptedRun run;
    run.out = readFile(scratch + "/out");
    run.err = readFile(scratch + "/err");
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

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
    const ScriptedRun run = runTyped(directory, diskAudio(raw),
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
};

void PrintTo(const SongCase& songCase, std::ostream* out) {
    *out << songCase.name;
}

class BackgroundSongDialogue : public testing::TestWithParam<SongCase> {};

// The song plays for a second at the menu, so damage in its first second is decoded.
TEST_P(BackgroundSongDialogue, TranscriptIsTheSameAndStandardErrorEmpty) {
    static const ScriptedRun silent =
        runTyped(makeTempDirectory(), {"SDL_AUDIODRIVER=dummy"}, {{0, dialogue}});
    ASSERT_EQ(silent.exitCode, 0);

    const std::string directory = makeTempDirectory();
    GetParam().prepare(directory);
    const std::string raw =
        GetParam().soundDevice ? directory + "/out.raw" : directory + "/missing/out.raw";
    const std::string beforeExit = dialogue.substr(0, dialogue.size() - 2);
    const ScriptedRun run = runTyped(directory, diskAudio(raw), {{0, beforeExit}, {1.0, "9\n"}});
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
    const ScriptedRun run = runTyped(directory, diskAudio(raw), {{1.0, "9\n"}});
    EXPECT_EQ(run.exitCode, 0);
    const auto heard = audibleStretches(raw);
    ASSERT_FALSE(heard.empty());
    EXPECT_LT(heard[0].start, 0.3) << describe(heard);
}

}  // namespace
