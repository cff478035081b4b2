// The background song in the built program: what is heard when, and that nothing of it
// shows in the dialogue.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "sound/background_song.h"
#include "testing/audio_files.h"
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

    // Measured on the recording's own timeline, from the song's start and end and the
    // recording's end (the exit), never against the times typed: the library starts a
    // moment after the first menu, later on a busy machine, and the recording may fall
    // behind the clock, but a song's length in it is the song's.
    const auto heard = audibleStretches(raw);
    ASSERT_EQ(heard.size(), 2u) << describe(heard);
    // From the library's start, the whole song once: the menus at 0.9 and 1.5 s did not
    // restart it.
    EXPECT_LT(heard[0].start, 0.3) << describe(heard);
    EXPECT_NEAR(heard[0].end - heard[0].start, 2.5, 0.3) << describe(heard);
    // After its end, silence while the coin flip waits: the song does not start again by
    // itself.
    EXPECT_GT(heard[1].start - heard[0].end, 0.2) << describe(heard);
    // Then the song again from the menu at 4.5 s, the first after it ended, until the exit
    // 1 s later ends the recording.
    EXPECT_NEAR(heard[1].end - heard[1].start, 1.0, 0.4) << describe(heard);
    EXPECT_NEAR(heard[1].end, recordedSeconds(raw), 0.2) << describe(heard);
}

// A whole dialogue through every tool whose output does not depend on the clock.
const std::string dialogue =
    "2\n4\n4\n2\n2\n5\ngo end\n7x\n3 1 7\n8\nabc\n6\napple apple\napple done\n9\n";

const fs::path bundledSong = fs::path(VQL_SOURCE_DIR) / "assets" / "Song.mp3";
const fs::path builtModule = fs::path(VQL_BINARY).parent_path() / "vql-sdl-audio.so";

// A copy of vql in a folder of its own, with module (if any) as its audio module next to it;
// returns the copy's path.
std::string programWithModule(const std::function<void(const fs::path& module)>& module) {
    const fs::path folder = makeTempDirectory();
    fs::copy_file(VQL_BINARY, folder / "vql");
    if (module) {
        module(folder / "vql-sdl-audio.so");
    }
    return (folder / "vql").string();
}

// Writes the built module with every occurrence of name (a library or function it needs)
// replaced by another of the same length.
std::function<void(const fs::path&)> renamingInModule(const std::string& name,
                                                      const std::string& other) {
    return [name, other](const fs::path& module) {
        std::string bytes = readFile(builtModule);
        for (auto at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at)) {
            bytes.replace(at, name.size(), other);
        }
        writeFile(module, bytes);
    };
}

// Where the song comes from, whether there is a sound device, and the program that plays it
// (none: vql as built).
struct SongCase {
    const char* name;
    std::function<void(const std::string& directory)> prepare;
    bool soundDevice;
    std::function<std::string()> program = {};
};

void copyBundledSong(const std::string& directory) {
    fs::copy_file(bundledSong, directory + "/Song.mp3");
}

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
    {"BundledSong", copyBundledSong, true},
    {"BundledSongWithoutASoundDevice", copyBundledSong, false},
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
    {"AudioModuleMissing", copyBundledSong, true, [] { return programWithModule(nullptr); }},
    {"AudioModuleIsNotALibrary", copyBundledSong, true,
     [] {
         return programWithModule(
             [](const fs::path& module) { writeFile(module, "not a library\n"); });
     }},
    // As if SDL2_mixer were not installed.
    {"AudioLibraryMissing", copyBundledSong, true,
     [] { return programWithModule(renamingInModule("libSDL2_mixer-", "libSDL2_mixex-")); }},
    // As if the installed SDL2_mixer lacked a function the module calls.
    {"AudioLibraryTooOld", copyBundledSong, true,
     [] { return programWithModule(renamingInModule("Mix_OpenAudio", "Mix_OpenAudiX")); }},
    {"AudioModuleIsAnotherLibrary", copyBundledSong, true,
     [] {
         return programWithModule([](const fs::path& module) {
             // The C library: it loads, but it has no back end to give.
             Dl_info library{};
             dladdr(reinterpret_cast<void*>(&getpid), &library);
             fs::copy_file(library.dli_fname, module);
         });
     }},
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
    const std::string program = GetParam().program ? GetParam().program() : VQL_BINARY;
    const VqlRun run =
        runTyped(directory, diskAudio(raw), {{0, beforeExit}, {1.0, "9\n"}}, program);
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

TEST(BackgroundSong, AnInstalledProgramFindsItsModuleInTheLibraryFolder) {
    const fs::path root = makeTempDirectory();
    const fs::path modules = root / "bin" / VQL_AUDIO_MODULE_FROM_PROGRAM;
    fs::create_directories(root / "bin");
    fs::create_directories(modules);
    fs::copy_file(VQL_BINARY, root / "bin" / "vql");
    fs::copy_file(builtModule, modules / "vql-sdl-audio.so");
    const std::string directory = makeTempDirectory();
    copyBundledSong(directory);
    const std::string raw = directory + "/out.raw";
    const VqlRun run =
        runTyped(directory, diskAudio(raw), {{1.0, "9\n"}}, (root / "bin" / "vql").string());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(audibleStretches(raw).empty());
}

// The dynamic loader's own log names every library it opens.
TEST(BackgroundSong, TheAudioLibrariesAreLoadedOnlyWhenThereIsASong) {
    const std::vector<std::string> environment = {"SDL_AUDIODRIVER=dummy", "LD_DEBUG=files"};
    // A copy of vql with its module but outside the build tree, so it finds no song at all.
    const std::string alone =
        programWithModule([](const fs::path& module) { fs::copy_file(builtModule, module); });
    const VqlRun withoutSong =
        runTyped(makeTempDirectory(), environment, {{0, "2\n3\n9\n"}}, alone);
    EXPECT_EQ(withoutSong.exitCode, 0);
    EXPECT_EQ(withoutSong.err.find("vql-sdl-audio"), std::string::npos);
    EXPECT_EQ(withoutSong.err.find("libSDL2"), std::string::npos);

    const std::string directory = makeTempDirectory();
    copyBundledSong(directory);
    const VqlRun withSong = runTyped(directory, environment, {{0.5, "9\n"}});
    EXPECT_EQ(withSong.exitCode, 0);
    EXPECT_NE(withSong.err.find("vql-sdl-audio"), std::string::npos);
    EXPECT_NE(withSong.err.find("libSDL2_mixer"), std::string::npos);

    // A run that is over before the song is due to start (a script) never loads them either.
    const VqlRun script = runVql("2\n3\n9\n", VqlOptions{environment});
    EXPECT_EQ(script.exitCode, 0);
    EXPECT_EQ(script.err.find("vql-sdl-audio"), std::string::npos);
    EXPECT_EQ(script.err.find("libSDL2"), std::string::npos);
}

// Where the song is looked for. vql is a copy of the built one in an installation of its
// own (PREFIX/bin/vql and its audio module, with PREFIX/share/vql/Song.mp3 when one is
// installed), or the built one in its build directory; it starts in a directory of its own
// and runs for 2.5 s.
struct LocationCase {
    const char* name;
    double installedSong;  // seconds of tone installed with vql; 0: none
    // Seconds of tone in the starting directory; 0: none; -1: an empty file; -2: a directory.
    double currentSong;
    bool builtVql;
    std::vector<std::string> arguments;
    // Seconds of one stretch of song heard; 0: silence; -1: the audio library never started.
    double heard;
};

void PrintTo(const LocationCase& locationCase, std::ostream* out) {
    *out << locationCase.name;
}

const LocationCase locationCases[] = {
    {"InstalledSongFromAnEmptyDirectory", 1.5, 0, false, {}, 1.5},
    {"CurrentDirectoryComesFirst", 1.5, 0.7, false, {}, 0.7},
    {"UnplayableSongInTheCurrentDirectoryStaysSilent", 1.5, -1, false, {}, 0},
    {"SongDirectoryInTheCurrentDirectoryStaysSilent", 1.5, -2, false, {}, -1},
    {"NoSongAnywhereIsSilent", 0, 0, false, {}, -1},
    // A packaged build knows nothing of its build tree.
    {"BuildTreeFindsTheSourceSongInADevelopmentBuild",
     0,
     0,
     true,
     {},
     VQL_TEST_DEVELOPMENT_BUILD ? 2.5 : -1},
    {"NoMusicNeverStartsTheAudio", 0, 0.7, true, {"--no-music"}, -1},
};

class BackgroundSongLocation : public testing::TestWithParam<LocationCase> {};

TEST_P(BackgroundSongLocation, PlaysTheSongFoundFirst) {
    const LocationCase& c = GetParam();
    const ScratchDirectory scratch;
    const fs::path prefix = fs::path(scratch.path()) / "prefix";
    const fs::path start = fs::path(scratch.path()) / "start";
    fs::create_directories(prefix / "bin");
    fs::create_directories(start);
    std::string program = VQL_BINARY;
    if (!c.builtVql) {
        program = (prefix / "bin" / "vql").string();
        fs::copy_file(VQL_BINARY, program);
        const fs::path modules = prefix / "bin" / VQL_AUDIO_MODULE_FROM_PROGRAM;
        fs::create_directories(modules);
        fs::copy_file(builtModule, modules / "vql-sdl-audio.so");
    }
    if (c.installedSong > 0) {
        fs::create_directories(prefix / "share" / "vql");
        writeToneMp3((prefix / "share" / "vql" / "Song.mp3").string(), c.installedSong);
    }
    if (c.currentSong > 0) {
        writeToneMp3((start / "Song.mp3").string(), c.currentSong);
    } else if (c.currentSong == -1) {
        writeFile((start / "Song.mp3").string(), "");
    } else if (c.currentSong == -2) {
        fs::create_directory(start / "Song.mp3");
    }
    const std::string raw = scratch.path() + "/out.raw";

    const VqlRun run =
        runTyped(start.string(), diskAudio(raw), {{2.5, "9\n"}}, program, c.arguments);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    if (c.heard < 0) {
        EXPECT_FALSE(fs::exists(raw));
        return;
    }
    ASSERT_TRUE(fs::exists(raw));
    const auto heard = audibleStretches(raw);
    if (c.heard == 0) {
        EXPECT_TRUE(heard.empty()) << describe(heard);
        return;
    }
    ASSERT_EQ(heard.size(), 1u) << describe(heard);
    EXPECT_LT(heard[0].start, 0.3) << describe(heard);
    // The bundled song outlasts the run, so it is heard up to the end of the recording.
    EXPECT_NEAR(heard[0].end - heard[0].start, std::min(c.heard, recordedSeconds(raw)), 0.3)
        << describe(heard);
}

INSTANTIATE_TEST_SUITE_P(Song, BackgroundSongLocation, testing::ValuesIn(locationCases),
                         [](const testing::TestParamInfo<LocationCase>& info) {
                             return info.param.name;
                         });

// A song of the user's own, named by --song or VQL_SONG, in place of the Song.mp3 of the
// starting directory (0.7 s of tone): mine.mp3 (1.5 s) or other.mp3 (1.1 s), or a file that
// cannot be the song, which is said in one line while the dialogue goes on without music.
// The built vql runs for 2.5 s.
struct OwnSongCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    // Seconds of the one stretch heard; -1: the audio library never started.
    double heard;
    std::string err = "";
};

void PrintTo(const OwnSongCase& ownSongCase, std::ostream* out) {
    *out << ownSongCase.name;
}

std::string cannotPlay(const std::string& name, const std::string& why) {
    return "vql: cannot play the song '" + name + "': " + why + "\n";
}

// Files the song is looked for among, in a scratch folder of their own.
struct OwnSongFolder {
    OwnSongFolder() {
        writeToneMp3(path() + "/Song.mp3", 0.7);
        writeToneMp3(path() + "/mine.mp3", 1.5);
        writeToneMp3(path() + "/other.mp3", 1.1);
        fs::copy_file(path() + "/mine.mp3", path() +
                                                "/Gr\xc3\xbc\xc3\x9f"
                                                "e mine.mp3");
        writeToneWav(path() + "/tune.wav", 1.0);
        writeFile(path() + "/empty.mp3", "");
        mkfifo((path() + "/fifo").c_str(), 0644);
        fs::copy_file(path() + "/mine.mp3", path() + "/locked.mp3");
        fs::permissions(path() + "/locked.mp3", fs::perms::none);
        fs::create_symlink(path() + "/gone.mp3", path() + "/link.mp3");
    }
    const std::string& path() const { return scratch.path(); }
    ScratchDirectory scratch;
};

// Runs the dialogue in folder for seconds with the song recorded, as c asks, and checks that
// the dialogue and standard error are as they must be; returns where the song was recorded.
std::string runWithOwnSong(const OwnSongCase& c, const OwnSongFolder& folder, double seconds) {
    const std::string raw = folder.path() + "/out.raw";
    std::vector<std::string> environment = diskAudio(raw);
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    static const VqlRun silent =
        runTyped(makeTempDirectory(), {"SDL_AUDIODRIVER=dummy"}, {{0, "2\n3\n9\n"}});
    const VqlRun run = runTyped(folder.path(), environment, {{0, "2\n3\n"}, {seconds, "9\n"}},
                                VQL_BINARY, c.arguments);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, c.err);
    // The dialogue is the same with or without its song.
    EXPECT_EQ(run.out, silent.out);
    return raw;
}

const OwnSongCase ownSongCases[] = {
    {"OptionPlaysItsFile", {"--song", "mine.mp3"}, {}, 1.5},
    {"OptionTakesAnyName",
     {"--song=Gr\xc3\xbc\xc3\x9f"
      "e mine.mp3"},
     {},
     1.5},
    {"VariablePlaysItsFile", {}, {"VQL_SONG=mine.mp3"}, 1.5},
    {"OptionWinsOverTheVariable", {"--song", "other.mp3"}, {"VQL_SONG=mine.mp3"}, 1.1},
    {"LastOptionWins", {"--song", "mine.mp3", "--song", "other.mp3"}, {}, 1.1},
    {"EmptyVariableLeavesTheSongFound", {}, {"VQL_SONG="}, 0.7},
};

class BackgroundSongOfYourOwn : public testing::TestWithParam<OwnSongCase> {};

TEST_P(BackgroundSongOfYourOwn, PlaysTheFileNamed) {
    const OwnSongFolder folder;
    const std::string raw = runWithOwnSong(GetParam(), folder, 2.5);
    ASSERT_TRUE(fs::exists(raw));
    const auto heard = audibleStretches(raw);
    ASSERT_EQ(heard.size(), 1u) << describe(heard);
    EXPECT_NEAR(heard[0].end - heard[0].start, GetParam().heard, 0.3) << describe(heard);
}

INSTANTIATE_TEST_SUITE_P(Song, BackgroundSongOfYourOwn, testing::ValuesIn(ownSongCases),
                         [](const testing::TestParamInfo<OwnSongCase>& info) {
                             return info.param.name;
                         });

const OwnSongCase refusedSongCases[] = {
    {"NoMusicWinsOverBoth", {"--no-music", "--song", "mine.mp3"}, {"VQL_SONG=mine.mp3"}, -1},
    // Nor is a song looked at when the variable turns the music off.
    {"NoMusicVariableWinsOverBoth",
     {"--song", "gone.mp3"},
     {"VQL_NO_MUSIC=1", "VQL_SONG=mine.mp3"},
     -1},
    {"MissingFile",
     {"--song", "gone.mp3"},
     {},
     -1,
     cannotPlay("gone.mp3", "No such file or directory")},
    {"MissingFileByTheVariable",
     {},
     {"VQL_SONG=gone.mp3"},
     -1,
     cannotPlay("gone.mp3", "No such file or directory")},
    {"MissingFileWinsOverTheVariable",
     {"--song", "gone.mp3"},
     {"VQL_SONG=mine.mp3"},
     -1,
     cannotPlay("gone.mp3", "No such file or directory")},
    {"EmptyName", {"--song="}, {}, -1, cannotPlay("", "No such file or directory")},
    {"NotAnMp3", {"--song", "tune.wav"}, {}, -1, cannotPlay("tune.wav", "not an MP3 file")},
    {"EmptyFile", {"--song", "empty.mp3"}, {}, -1, cannotPlay("empty.mp3", "not an MP3 file")},
    {"Directory", {"--song", "."}, {}, -1, cannotPlay(".", "not a regular file")},
    // Opening a FIFO would wait for a writer that never comes.
    {"Fifo", {"--song", "fifo"}, {}, -1, cannotPlay("fifo", "not a regular file")},
    {"Unreadable", {"--song", "locked.mp3"}, {}, -1, cannotPlay("locked.mp3", "Permission denied")},
    {"ThroughADanglingLink",
     {"--song", "link.mp3"},
     {},
     -1,
     cannotPlay("link.mp3", "No such file or directory")},
};

class OwnSongRefused : public testing::TestWithParam<OwnSongCase> {};

// Long enough for the audio library to have started, had there been a song.
TEST_P(OwnSongRefused, SaysWhyInOneLineAndPlaysNothing) {
    if (GetParam().err.find("Permission denied") != std::string::npos && geteuid() == 0) {
        GTEST_SKIP() << "root reads a file of mode 000";
    }
    const OwnSongFolder folder;
    EXPECT_FALSE(fs::exists(runWithOwnSong(GetParam(), folder, 0.4)));
}

INSTANTIATE_TEST_SUITE_P(Song, OwnSongRefused, testing::ValuesIn(refusedSongCases),
                         [](const testing::TestParamInfo<OwnSongCase>& info) {
                             return info.param.name;
                         });

// An open that the system refuses, whoever runs the test (root reads a file of mode 000): with
// no descriptor to spare, the song is said unplayable in the system's words, and the dialogue
// still runs to its end.
TEST(OwnSongRefusedOpen, IsSaidInTheSystemsWords) {
#ifdef VQL_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own, and without them "
                    "reports the stream's construction as a fault";
#endif
    const OwnSongFolder folder;
    const std::string line = cannotPlay("mine.mp3", "Too many open files");
    int said = 0;
    for (int descriptors = 4; descriptors <= 12; ++descriptors) {
        const std::string out = folder.path() + "/out";
        // The shell's own redirections first: it needs descriptors of its own for them.
        const int status = runShellCommand(
            "cd '" + folder.path() + "' && exec </dev/null 2>&1; ulimit -n " +
                std::to_string(descriptors) + " && exec env -i SDL_AUDIODRIVER=dummy '" +
                VQL_BINARY + "' --song mine.mp3",
            out);
        const std::string printed = readFile(out);
        said += printed.find(line) != std::string::npos ? 1 : 0;
        if (printed.find(line) != std::string::npos) {
            EXPECT_EQ(status, 0) << descriptors;
            EXPECT_NE(printed.find("Please select"), std::string::npos) << printed;
        }
    }
    EXPECT_GE(said, 1);
}

// A PulseAudio server that accepts connections and never answers: a Unix socket that
// listens, in a scratch directory, for as long as this lives.
class HungSoundServer {
  public:
    HungSoundServer() : socket_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = scratch_.path() + "/pulse";
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (socket_ < 0 ||
            bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(socket_, 16) != 0) {
            throw std::runtime_error("cannot listen on " + path);
        }
        server_ = "PULSE_SERVER=unix:" + path;
    }
    ~HungSoundServer() { close(socket_); }
    HungSoundServer(const HungSoundServer&) = delete;
    HungSoundServer& operator=(const HungSoundServer&) = delete;
    // The environment entry that points libpulse at it.
    const std::string& environment() const { return server_; }

  private:
    ScratchDirectory scratch_;
    int socket_;
    std::string server_;
};

// The audio library starts on its thread and never returns from the start: the user's
// choice to leave, and a signal, end vql all the same. Before, vql waited 30 to 60 s for the
// start, swallowing signals, and the run was killed at its 20 s deadline.
TEST(HungSoundServer, NeitherLeavingNorASignalWaitsForTheAudioLibrary) {
    const HungSoundServer server;
    struct Case {
        const char* driver;  // SDL_AUDIODRIVER, or empty for SDL's own choice
        Typed ending;
        int exitCode;
        int signal;
    };
    const Case cases[] = {
        {"pulse", {0.3, "9\n"}, 0, 0},
        {"", {0.3, "9\n"}, 0, 0},
        {"pulse", {0.3, "", SIGTERM}, -1, SIGTERM},
        {"", {0.3, "", SIGHUP}, -1, SIGHUP},
        {"pulse", {0.3, "", SIGINT}, -1, SIGINT},
    };
    for (const Case& c : cases) {
        const std::string directory = makeTempDirectory();
        copyBundledSong(directory);
        std::vector<std::string> environment = {server.environment(), "HOME=" + directory};
        if (*c.driver != '\0') {
            environment.push_back(std::string("SDL_AUDIODRIVER=") + c.driver);
        }
        const VqlRun run = runTyped(directory, environment, {c.ending});
        const std::string name = std::string(c.driver) + (c.ending.signal != 0 ? " signal" : " 9");
        EXPECT_EQ(run.exitCode, c.exitCode) << name;
        EXPECT_EQ(run.signal, c.signal) << name;
        EXPECT_EQ(run.err, "") << name;
    }
}

// libpulse writes its errors to standard error unless told otherwise; vql's own errors need
// standard error, so the library is told.
TEST(QuietAudioLibraries, NothingOfPulseAudioReachesStandardError) {
    const std::string directory = makeTempDirectory();
    copyBundledSong(directory);
    const std::vector<Typed> atTheMenu = {{0.5, "9\n"}};

    if (geteuid() == 0) {
        // The runtime directory of another user, as after su keeps the environment.
        const std::string runtime = directory + "/runtime";
        fs::create_directory(runtime);
        ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
        const VqlRun run = runTyped(
            directory, {"SDL_AUDIODRIVER=pulse", "XDG_RUNTIME_DIR=" + runtime, "HOME=" + directory},
            atTheMenu);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "") << "with another user's runtime directory";
    }
#ifndef VQL_SANITIZED
    // Too little address space for the library's shared memory.
    const VqlRun run =
        runTyped(directory, {"SDL_AUDIODRIVER=pulse", "HOME=" + directory}, atTheMenu, "/bin/sh",
                 {"-c", "ulimit -v 100000 && exec \"$0\"", VQL_BINARY});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "") << "with little memory";
#endif
}

// Some libraries print to standard error when a device cannot be opened, with no switch to
// stop them (libsndio, without its server, through ALSA's default device): nothing of that
// reaches the user, whether sndio is SDL's only choice or the first of several.
TEST(QuietAudioLibraries, NothingOfAFailedDeviceReachesStandardError) {
    for (const char* driver : {"sndio", "sndio,dummy"}) {
        const std::string directory = makeTempDirectory();
        copyBundledSong(directory);
        std::vector<std::string> environment = {std::string("SDL_AUDIODRIVER=") + driver,
                                                "HOME=" + directory};
#ifdef VQL_SANITIZED
        // libsndio keeps what it attached to standard error for the life of the process.
        writeFile(directory + "/leaks", "leak:snd_output_stdio_attach\n");
        environment.push_back("LSAN_OPTIONS=print_suppressions=0:suppressions=" + directory +
                              "/leaks");
#endif
        const VqlRun run = runTyped(directory, environment, {{0.5, "9\n"}});
        EXPECT_EQ(run.exitCode, 0) << driver;
        EXPECT_EQ(run.err, "") << driver;
    }
}

// The audio thread has a stack of its own size, whatever `ulimit -s` gives new threads: the
// library's start needs more than 32 KiB, and so do the threads the libraries start (ALSA
// and PulseAudio, which lays out a 16 KiB line for its log).
TEST(BackgroundSong, PlaysUnderATinyStackLimit) {
    struct Case {
        int stackKiB;
        const char* driver;
        bool heard;  // whether the driver records what is heard
    };
    const Case cases[] = {{64, "disk", true}, {32, "alsa", false}, {32, "pulse", false}};
    for (const Case& c : cases) {
        const std::string limited =
            "ulimit -s " + std::to_string(c.stackKiB) + " && exec \"$0\" \"$@\"";
        const std::string directory = makeTempDirectory();
        if (runTyped(directory, {}, {{0, "9\n"}}, "/bin/sh",
                     {"-c", limited, VQL_BINARY, "--no-music"})
                .exitCode != 0) {
            GTEST_SKIP() << "vql itself needs more than " << c.stackKiB << " KiB of stack";
        }
        copyBundledSong(directory);
        const std::string raw = directory + "/out.raw";
        std::vector<std::string> environment = diskAudio(raw);
        environment[0] = std::string("SDL_AUDIODRIVER=") + c.driver;
        const VqlRun run = runTyped(directory, environment, {{1.0, "9\n"}}, "/bin/sh",
                                    {"-c", limited, VQL_BINARY});
        EXPECT_EQ(run.exitCode, 0) << c.driver;
        EXPECT_EQ(run.err, "") << c.driver;
        if (c.heard) {
            const auto heard = audibleStretches(raw);
            ASSERT_FALSE(heard.empty());
            EXPECT_LT(heard[0].start, 0.3) << describe(heard);
        }
    }
}

}  // namespace
