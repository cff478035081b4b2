// The Debian package and the manual page, as a user receives them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "shell/options.h"
#include "sound/audio_test_support.h"
#include "testing/test_process.h"

namespace {

namespace fs = std::filesystem;

// Runs command through the shell with its standard output and error going to outPath;
// returns its exit status.
int runCommand(const std::string& command, const std::string& outPath) {
    const int status = std::system((command + " >'" + outPath + "' 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The package is built from this build tree, unpacked as dpkg would install it, and the
// unpacked vql started from an empty directory: it plays the song installed with it.
TEST(Package, UnpackedVqlPlaysItsOwnSongFromAnEmptyDirectory) {
    const ScratchDirectory scratch;
    const std::string log = scratch.path() + "/log";
    ASSERT_EQ(runCommand("'" VQL_TEST_CPACK "' -G DEB --config '" VQL_TEST_BUILD_DIR
                         "/CPackConfig.cmake' -B '" +
                             scratch.path() + "/out'",
                         log),
              0)
        << readFile(log);
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(scratch.path() + "/out")) {
        if (entry.path().extension() == ".deb") {
            deb = entry.path();
        }
    }
    ASSERT_FALSE(deb.empty());

    const std::string fields = scratch.path() + "/fields";
    ASSERT_EQ(
        runCommand("dpkg-deb -f '" + deb.string() + "' Package Version Section Depends", fields),
        0);
    const std::string control = readFile(fields);
    EXPECT_NE(control.find("Package: vql\n"), std::string::npos) << control;
    EXPECT_NE(control.find("Version: " VQL_TEST_VERSION "\n"), std::string::npos) << control;
    EXPECT_NE(control.find("Section: utils\n"), std::string::npos) << control;
    // The runtime libraries the binary links, as dpkg-shlibdeps found them.
    EXPECT_NE(control.find("libsdl2-mixer-2.0-0"), std::string::npos) << control;
    EXPECT_EQ(control.find("-dev"), std::string::npos) << control;

    const fs::path root = fs::path(scratch.path()) / "root";
    ASSERT_EQ(runCommand("dpkg-deb -x '" + deb.string() + "' '" + root.string() + "'", log), 0)
        << readFile(log);
    for (const char* file : {"usr/bin/vql", "usr/share/vql/Song.mp3", "usr/share/man/man1/vql.1.gz",
                             "usr/share/doc/vql/README.md"}) {
        EXPECT_TRUE(fs::is_regular_file(root / file)) << file;
    }

    const fs::path start = fs::path(scratch.path()) / "start";
    fs::create_directory(start);
    const std::string raw = scratch.path() + "/out.raw";
    const VqlRun run =
        runTyped(start.string(), {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw},
                 {{3.0, "9\n"}}, (root / "usr/bin/vql").string());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    // The bundled song lasts longer than the run, so it is heard until vql ends; a busy
    // machine may start the recording late, so only a part of the three seconds is asked for.
    const auto heard = audibleStretches(raw);
    double seconds = 0;
    for (const AudibleStretch& stretch : heard) {
        seconds += stretch.end - stretch.start;
    }
    EXPECT_GT(seconds, 1.0) << describe(heard);
}

// groff reports every problem it meets in the page when asked with -ww.
TEST(Manual, RendersWithoutAWarningAndNamesEveryOption) {
    const ScratchDirectory scratch;
    const std::string page = VQL_TEST_BUILD_DIR "/doc/vql.1";
    const std::string warnings = scratch.path() + "/warnings";
    EXPECT_EQ(runCommand("groff -man -ww -z '" + page + "'", warnings), 0);
    EXPECT_EQ(readFile(warnings), "");

    // Each option --help lists has its own entry in the page.
    const std::string source = readFile(page);
    const std::string help(helpText());
    const std::pair<const char*, const char*> options[] = {
        {"--help", ".B \\-\\-help\n"},
        {"--version", ".B \\-\\-version\n"},
        {"--no-music", ".B \\-\\-no\\-music\n"},
    };
    for (const auto& [option, entry] : options) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
        EXPECT_NE(source.find(std::string(".TP\n") + entry), std::string::npos) << entry;
    }
}

}  // namespace
