// The Debian package and the manual page, as a user receives them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "shell/options.h"
#include "testing/audio_files.h"
#include "testing/test_process.h"

namespace {

namespace fs = std::filesystem;

// Runs command through the shell with its standard output and error going to outPath;
// returns its exit status. Building the package is the slowest of them.
int runCommand(const std::string& command, const std::string& outPath) {
    return runShellCommand(command, outPath, std::chrono::seconds(90));
}

// The lines of text, without their line ends.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The two Debian packages: vql, the program, and vql-music, the song and its audio module.
struct Debs {
    fs::path vql;
    fs::path music;
    bool empty() const { return vql.empty() || music.empty(); }
};

// The Debian packages built from this build tree into dir, by cpack; empty when that failed
// (with the reason added to the test's failures).
Debs buildDebs(const std::string& dir) {
    const std::string log = dir + "/cpack.log";
    const int status =
        runCommand("timeout 300 '" VQL_TEST_CPACK "' -G DEB --config '" VQL_TEST_BUILD_DIR
                   "/CPackConfig.cmake' -B '" +
                       dir + "/out'",
                   log);
    EXPECT_EQ(status, 0) << readFile(log);
    Debs debs;
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir + "/out", error)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".deb") {
            continue;
        }
        ++count;
        if (name.starts_with("vql_" VQL_TEST_VERSION "_")) {
            debs.vql = entry.path();
        } else if (name.starts_with("vql-music_" VQL_TEST_VERSION "_")) {
            debs.music = entry.path();
        }
    }
    EXPECT_EQ(count, 2) << "cpack made other packages than vql and vql-music";
    return debs;
}

// The value of one field of a package's control file, without its line end.
std::string controlField(const fs::path& deb, const std::string& field,
                         const std::string& scratch) {
    const std::string out = scratch + "/field";
    EXPECT_EQ(runCommand("dpkg-deb -f '" + deb.string() + "' " + field, out), 0) << readFile(out);
    std::string value = readFile(out);
    while (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    return value;
}

// The files and links a package installs, relative to the root ("usr/bin/vql"), without its
// folders.
std::vector<std::string> packageFiles(const fs::path& deb, const std::string& scratch) {
    const std::string out = scratch + "/contents";
    EXPECT_EQ(runCommand("dpkg-deb --fsys-tarfile '" + deb.string() + "' | tar -t", out), 0)
        << readFile(out);
    std::vector<std::string> files;
    for (std::string line : linesOf(readFile(out))) {
        if (line.starts_with("./")) {
            line = line.substr(2);
        }
        if (!line.empty() && !line.ends_with("/")) {
            files.push_back(line);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The paths of the entries of FILES in the source of a manual page, in order, with troff's
// escapes undone.
std::vector<std::string> filesIn(const std::string& page) {
    std::vector<std::string> paths;
    const std::size_t filesStart = page.find(".SH FILES\n");
    if (filesStart == std::string::npos) {
        return paths;
    }
    const std::string files =
        page.substr(filesStart, page.find("\n.SH ", filesStart + 1) - filesStart);
    const std::string marker = ".TP\n.I ";
    for (std::size_t at = files.find(marker); at != std::string::npos;
         at = files.find(marker, at + 1)) {
        const std::size_t start = at + marker.size();
        std::string entry = files.substr(start, files.find('\n', start) - start);
        if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') {
            entry = entry.substr(1, entry.size() - 2);
        }
        std::string path;
        for (std::size_t i = 0; i < entry.size(); ++i) {
            if (entry[i] == '\\' && i + 1 < entry.size() &&
                (entry[i + 1] == '-' || entry[i + 1] == 'e')) {
                path += entry[i + 1] == 'e' ? '\\' : '-';
                ++i;
            } else {
                path += entry[i];
            }
        }
        paths.push_back(path);
    }
    return paths;
}

// The path of the installed song's entry in the source of a manual page: the one file of
// FILES after the current directory's.
std::string installedSongIn(const std::string& page) {
    const std::vector<std::string> files = filesIn(page);
    return files.size() < 2 ? "" : files[1];
}

// What --help lists: the commands' names, and the options column of each option's line
// ("-n, --count=N").
struct HelpLists {
    std::vector<std::string> commands;
    std::vector<std::string> optionColumns;
};

HelpLists helpLists() {
    HelpLists lists;
    bool inCommands = false;
    for (const std::string& line : linesOf(std::string(helpText()))) {
        const std::string trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (line == "Commands:") {
            inCommands = true;
        } else if (trimmed.empty()) {
            inCommands = false;
        } else if (inCommands) {
            lists.commands.push_back(trimmed.substr(0, trimmed.find(' ')));
        } else if (line.starts_with(" ") && trimmed.starts_with("-")) {
            lists.optionColumns.push_back(trimmed.substr(0, trimmed.find("  ")));
        }
    }
    return lists;
}

// The words of a text, lower-cased, without the punctuation around them.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_') {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
        }
    }
    return words;
}

// The names of the packages a Depends field names, without versions or architectures.
std::vector<std::string> dependedOn(const std::string& depends) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < depends.size()) {
        const std::size_t end = std::min(depends.find_first_of(",|", start), depends.size());
        std::string item = depends.substr(start, end - start);
        item = item.substr(std::min(item.find_first_not_of(' '), item.size()));
        item = item.substr(0, item.find_first_of(" (:"));
        if (!item.empty()) {
            names.push_back(item);
        }
        start = end + 1;
    }
    return names;
}

// Whether the text has the word, as a whole word in any case.
bool hasWord(const std::string& text, const std::string& word) {
    const std::vector<std::string> words = wordsOf(text);
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The two packages are built from this build tree: vql with the program and all that
// documents it, depending on the C library alone and recommending vql-music; vql-music with
// the song and the module, depending on the audio libraries and on this vql. No file is in
// both.
TEST(Package, TheProgramAndItsMusicComeInTwoPackages) {
    const ScratchDirectory scratch;
    const Debs debs = buildDebs(scratch.path());
    ASSERT_FALSE(debs.empty());

    EXPECT_EQ(controlField(debs.vql, "Package", scratch.path()), "vql");
    EXPECT_EQ(controlField(debs.music, "Package", scratch.path()), "vql-music");
    for (const fs::path& deb : {debs.vql, debs.music}) {
        EXPECT_EQ(controlField(deb, "Version", scratch.path()), VQL_TEST_VERSION) << deb;
        EXPECT_EQ(controlField(deb, "Section", scratch.path()), "utils") << deb;
        EXPECT_EQ(controlField(deb, "Homepage", scratch.path()), VQL_TEST_HOME_PAGE) << deb;
        EXPECT_EQ(controlField(deb, "Maintainer", scratch.path()),
                  "VQL developers <" VQL_TEST_CONTACT_ADDRESS ">")
            << deb;
    }
    // The runtime libraries each package's own files link, as dpkg-shlibdeps found them:
    // the program links the C library alone (its C++ runtime is inside it, but in the
    // sanitizer build, which links the sanitizers' runtime and the shared C++ one).
    const std::string programNeeds = controlField(debs.vql, "Depends", scratch.path());
    EXPECT_TRUE(programNeeds.starts_with("libc6 ")) << programNeeds;
    for (const char* library : {"sdl", "asound", "mpg123", "-dev"}) {
        EXPECT_EQ(programNeeds.find(library), std::string::npos) << library << ": " << programNeeds;
    }
#ifndef VQL_SANITIZED
    EXPECT_EQ(dependedOn(programNeeds), std::vector<std::string>{"libc6"}) << programNeeds;
#endif
    EXPECT_EQ(controlField(debs.vql, "Recommends", scratch.path()), "vql-music");
    const std::string musicNeeds = controlField(debs.music, "Depends", scratch.path());
    for (const char* package :
         {"vql (= " VQL_TEST_VERSION ")", "libsdl2-mixer-2.0-0 ", "libsdl2-2.0-0 ", "libc6 "}) {
        EXPECT_NE(musicNeeds.find(package), std::string::npos) << package << ": " << musicNeeds;
    }
    EXPECT_EQ(musicNeeds.find("-dev"), std::string::npos) << musicNeeds;

    // What each holds, file by file.
    const std::vector<std::string> programFiles = packageFiles(debs.vql, scratch.path());
    std::vector<std::string> expected = {"usr/bin/vql",
                                         "usr/share/bash-completion/completions/vql",
                                         "usr/share/doc/vql/README",
                                         "usr/share/doc/vql/changelog.gz",
                                         "usr/share/doc/vql/copyright",
                                         "usr/share/fish/vendor_completions.d/vql.fish",
                                         "usr/share/lintian/overrides/vql",
                                         "usr/share/man/man1/vql.1.gz",
                                         "usr/share/zsh/vendor-completions/_vql"};
    EXPECT_EQ(programFiles, expected);
    const std::vector<std::string> musicFiles = packageFiles(debs.music, scratch.path());
    // The module sits in the library folder this tree was configured for (lib/vql, or the
    // multiarch one).
    expected = {"usr/share/doc/vql-music/changelog.gz", "usr/share/doc/vql-music/copyright",
                "usr/share/vql/Song.mp3"};
    ASSERT_EQ(musicFiles.size(), expected.size() + 1) << ::testing::PrintToString(musicFiles);
    EXPECT_TRUE(musicFiles[0].starts_with("usr/lib/") &&
                musicFiles[0].ends_with("/vql/vql-sdl-audio.so"))
        << musicFiles[0];
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), musicFiles.begin() + 1))
        << ::testing::PrintToString(musicFiles);

    // What a user searching for dice or shuffling reads: the summary names both, and the
    // description and the changelog name the commands for them. (A new command is not
    // bound to come into the description: it is a summary, not the list --help gives.)
    const std::string description = controlField(debs.vql, "Description", scratch.path());
    const std::string summary = description.substr(0, description.find('\n'));
    for (const char* word : {"dice", "shuffle", "pick", "teams"}) {
        EXPECT_TRUE(hasWord(summary, word)) << word << ": " << summary;
    }
    EXPECT_FALSE(hasWord(summary, "menu")) << summary;
    const fs::path root = fs::path(scratch.path()) / "root";
    const std::string log = scratch.path() + "/log";
    ASSERT_EQ(runCommand("dpkg-deb -x '" + debs.vql.string() + "' '" + root.string() + "'", log), 0)
        << readFile(log);
    const std::string changes = scratch.path() + "/changelog";
    ASSERT_EQ(
        runCommand("zcat '" + (root / "usr/share/doc/vql/changelog.gz").string() + "'", changes),
        0);
    const std::string changelog = readFile(changes);
    for (const char* command : {"roll", "pick", "teams"}) {
        EXPECT_TRUE(hasWord(description, command)) << command << " in:\n" << description;
        EXPECT_TRUE(hasWord(changelog, command)) << command << " in:\n" << changelog;
    }
    for (const char* word : {"dice", "shuffle", "shuf"}) {
        EXPECT_TRUE(hasWord(description, word)) << word;
    }
    // The music's own description says what it adds, and to what.
    const std::string musicDescription = controlField(debs.music, "Description", scratch.path());
    for (const char* word : {"vql", "song", "module", "sdl2_mixer"}) {
        EXPECT_TRUE(hasWord(musicDescription, word)) << word << ": " << musicDescription;
    }
    // The copyright file names the same address and home page as the package and --help.
    const std::string copyright = readFile((root / "usr/share/doc/vql/copyright").string());
    EXPECT_NE(copyright.find("\nUpstream-Contact: VQL developers <" VQL_TEST_CONTACT_ADDRESS ">\n"),
              std::string::npos)
        << copyright;
    EXPECT_NE(copyright.find("\nSource: " VQL_TEST_HOME_PAGE "\n"), std::string::npos) << copyright;
}

// Both packages are built from this build tree, unpacked as dpkg would install them, and
// the unpacked vql started from an empty directory: it plays the song installed with it.
TEST(Package, UnpackedVqlPlaysItsOwnSongFromAnEmptyDirectory) {
    const ScratchDirectory scratch;
    const std::string log = scratch.path() + "/log";
    const Debs debs = buildDebs(scratch.path());
    ASSERT_FALSE(debs.empty());

    const fs::path root = fs::path(scratch.path()) / "root";
    for (const fs::path& deb : {debs.vql, debs.music}) {
        ASSERT_EQ(runCommand("dpkg-deb -x '" + deb.string() + "' '" + root.string() + "'", log), 0)
            << readFile(log);
    }
    // The completions are the ones vql makes.
    for (const auto& [shell, file] :
         {std::pair{"bash", "usr/share/bash-completion/completions/vql"},
          std::pair{"zsh", "usr/share/zsh/vendor-completions/_vql"},
          std::pair{"fish", "usr/share/fish/vendor_completions.d/vql.fish"}}) {
        const std::string made = scratch.path() + "/" + shell;
        ASSERT_EQ(runCommand("'" VQL_BINARY "' --print-completion=" + std::string(shell), made), 0);
        EXPECT_EQ(readFile((root / file).string()), readFile(made)) << file;
    }
    // The README is for those who run the installed vql, not for those who build it: this
    // version, where to write, no word of the sources' tools; and each example it shows
    // runs as written with the unpacked vql.
    const std::string readme = readFile((root / "usr/share/doc/vql/README").string());
    EXPECT_TRUE(readme.starts_with("VQL " VQL_TEST_VERSION "\n")) << readme;
    EXPECT_NE(readme.find(VQL_TEST_CONTACT_ADDRESS), std::string::npos) << readme;
    for (const char* unwanted :
         {"./dev", "build-package", "README.md", ".md", "@PROJECT", "@VQL"}) {
        EXPECT_EQ(readme.find(unwanted), std::string::npos) << unwanted;
    }
    int examples = 0;
    for (const std::string& line : linesOf(readme)) {
        if (line.size() < 3 || !line.starts_with("  ") || line[2] == ' ') {
            continue;
        }
        const std::string example = line.substr(2, line.find("  ", 2) - 2);
        if (!example.starts_with("vql ") && example.find("| vql") == std::string::npos) {
            continue;
        }
        ++examples;
        const std::string output = scratch.path() + "/example";
        const std::string errors = scratch.path() + "/example-errors";
        const int status = runCommand("cd '" + scratch.path() + "' && export PATH='" +
                                          (root / "usr/bin").string() + "':\"$PATH\"; (" + example +
                                          ") </dev/null 2>'" + errors + "'",
                                      output);
        EXPECT_EQ(status, 0) << example << "\n" << readFile(errors);
        EXPECT_EQ(readFile(errors), "") << example;
        EXPECT_NE(readFile(output), "") << example;
    }
    EXPECT_GE(examples, 3) << readme;
    // The copyright file in Debian's machine-readable format, and a changelog whose latest
    // entry is this version.
    EXPECT_TRUE(readFile((root / "usr/share/doc/vql/copyright").string())
                    .starts_with("Format: https://www.debian.org/doc/packaging-manuals/"
                                 "copyright-format/1.0/\n"));
    const std::string changes = scratch.path() + "/changelog";
    ASSERT_EQ(
        runCommand("zcat '" + (root / "usr/share/doc/vql/changelog.gz").string() + "'", changes),
        0);
    EXPECT_TRUE(readFile(changes).starts_with("vql (" VQL_TEST_VERSION ") ")) << readFile(changes);
    // The manual page names the song where the package puts it, whatever prefix this build
    // tree was configured for.
    const std::string page = scratch.path() + "/vql.1";
    ASSERT_EQ(runCommand("zcat '" + (root / "usr/share/man/man1/vql.1.gz").string() + "'", page),
              0);
    EXPECT_EQ(installedSongIn(readFile(page)), "/usr/share/vql/Song.mp3");
    // The page as packaged lints as clean as the build tree's.
    if (std::system("command -v mandoc >/dev/null") == 0) {
        const std::string lint = scratch.path() + "/lint";
        EXPECT_EQ(runCommand("mandoc -T lint -W style '" + page + "'", lint), 0) << readFile(lint);
        EXPECT_EQ(readFile(lint), "");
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

// A root of dpkg's own in a scratch folder: its database knows of the packages on this
// machine that vql and vql-music depend on, as they are installed here, and of nothing else,
// so dpkg installs into it, checks the dependencies and removes as on a user's machine.
class DpkgRoot {
  public:
    DpkgRoot(const std::string& scratch, const Debs& debs)
        : root_(fs::path(scratch) / "root"), scratch_(scratch) {
        const fs::path admin = root_ / "var/lib/dpkg";
        fs::create_directories(admin / "info");
        fs::create_directories(admin / "updates");
        writeFile((admin / "available").string(), "");
        std::string names;
        for (const fs::path& deb : {debs.vql, debs.music}) {
            for (const std::string& name : dependedOn(controlField(deb, "Depends", scratch))) {
                if (name != "vql") {
                    names += " '" + name + "'";
                }
            }
        }
        const std::string log = scratch + "/dpkg-query";
        EXPECT_EQ(
            runCommand("dpkg-query -W -f='Package: ${Package}\\nStatus: ${Status}\\n"
                       "Maintainer: ${Maintainer}\\nDescription: ${binary:Summary}\\n"
                       "Version: ${Version}\\nArchitecture: ${Architecture}\\n"
                       "Multi-Arch: ${Multi-Arch}\\n\\n'" +
                           names + " | sed '/^[A-Za-z-]*: *$/d' >'" + (admin / "status").string() +
                           "' && for package in $(dpkg-query -W -f='${binary:Package}\\n'" + names +
                           "); do : >'" + (admin / "info").string() + "'/\"$package\".list; done",
                       log),
            0)
            << readFile(log);
        // The package of a build tree for /usr/local has its module in lib/vql, for which
        // cpack adds a call of ldconfig; dpkg would run it in a chroot of the root, which has
        // no shell. It runs outside, and this ldconfig stands in for the machine's.
        fs::create_directories(fs::path(scratch) / "bin");
        writeFile(scratch + "/bin/ldconfig", "#!/bin/sh\nexit 0\n");
        fs::permissions(scratch + "/bin/ldconfig", fs::perms::owner_all);
    }

    // Runs dpkg on this root with those arguments; returns its status, and its output in
    // output.
    int dpkg(const std::string& arguments, std::string& output) const {
        const std::string log = scratch_ + "/dpkg.log";
        const int status = runCommand(
            "PATH='" + scratch_ + "/bin':\"$PATH\" dpkg --root='" + root_.string() +
                "' --force-script-chrootless --log=/dev/null " + arguments + " </dev/null",
            log);
        output = readFile(log);
        return status;
    }

    // What is in the root but dpkg's own database.
    std::vector<std::string> contents() const {
        std::vector<std::string> paths;
        for (auto entry = fs::recursive_directory_iterator(root_);
             entry != fs::recursive_directory_iterator(); ++entry) {
            const fs::path relative = entry->path().lexically_relative(root_);
            if (relative == "var") {
                entry.disable_recursion_pending();
                continue;
            }
            paths.push_back(relative.string());
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    const fs::path& root() const { return root_; }

  private:
    fs::path root_;
    std::string scratch_;
};

// What the installed vql does in a dialogue of a second from an empty directory, with the
// sound recorded: whether anything was heard, and whether it ran cleanly.
struct DialogueHeard {
    bool cleanly;
    double seconds;
};

DialogueHeard installedDialogue(const DpkgRoot& root, const std::string& scratch) {
    const fs::path start = fs::path(scratch) / "start";
    fs::remove_all(start);
    fs::create_directory(start);
    const std::string raw = scratch + "/heard.raw";
    fs::remove(raw);
    const VqlRun run =
        runTyped(start.string(), {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw},
                 {{2.0, "9\n"}}, (root.root() / "usr/bin/vql").string());
    double seconds = 0;
    if (fs::exists(raw)) {
        for (const AudibleStretch& stretch : audibleStretches(raw)) {
            seconds += stretch.end - stretch.start;
        }
    }
    return {run.exitCode == 0 && run.err.empty() && run.out.find("9) Exit") != std::string::npos,
            seconds};
}

// dpkg installs vql alone, and every command and the dialogue work, without a sound; with
// vql-music too the dialogue plays the song; without it again vql is as it was alone; and
// once both are purged nothing of theirs is left. vql-music needs vql: dpkg installs it
// with no vql only as a broken package, and will not remove vql from under it.
TEST(Package, InstallAloneAndTogetherAndRemoveCleanly) {
    if (std::system("command -v dpkg >/dev/null && command -v dpkg-query >/dev/null") != 0) {
        GTEST_SKIP() << "dpkg is not installed";
    }
    const ScratchDirectory scratch;
    const Debs debs = buildDebs(scratch.path());
    ASSERT_FALSE(debs.empty());
    const DpkgRoot root(scratch.path(), debs);
    std::string said;

    // vql-music first: its dependency on vql is not met, so it is left unconfigured.
    EXPECT_NE(root.dpkg("-i '" + debs.music.string() + "'", said), 0) << said;
    EXPECT_NE(said.find("vql-music depends on vql"), std::string::npos) << said;
    ASSERT_EQ(root.dpkg("--purge vql-music", said), 0) << said;
    EXPECT_EQ(root.contents(), std::vector<std::string>{});

    ASSERT_EQ(root.dpkg("-i '" + debs.vql.string() + "'", said), 0) << said;
    const std::string installed = (root.root() / "usr/bin/vql").string();
    const std::string coins = scratch.path() + "/coins";
    ASSERT_EQ(runCommand("'" + installed + "' --seed 1 coin 4", coins), 0) << readFile(coins);
    const std::string expected = scratch.path() + "/expected";
    ASSERT_EQ(runCommand("'" VQL_BINARY "' --seed 1 coin 4", expected), 0);
    EXPECT_EQ(readFile(coins), readFile(expected));
    const DialogueHeard alone = installedDialogue(root, scratch.path());
    EXPECT_TRUE(alone.cleanly);
    EXPECT_EQ(alone.seconds, 0.0);

    ASSERT_EQ(root.dpkg("-i '" + debs.music.string() + "'", said), 0) << said;
    const DialogueHeard together = installedDialogue(root, scratch.path());
    EXPECT_TRUE(together.cleanly);
    // A busy machine may start the recording late: only a part of the two seconds is asked.
    EXPECT_GT(together.seconds, 0.5);

    EXPECT_NE(root.dpkg("--remove vql", said), 0) << said;
    EXPECT_NE(said.find("vql-music depends on vql"), std::string::npos) << said;

    ASSERT_EQ(root.dpkg("--remove vql-music", said), 0) << said;
    const DialogueHeard removed = installedDialogue(root, scratch.path());
    EXPECT_TRUE(removed.cleanly);
    EXPECT_EQ(removed.seconds, 0.0);
    for (const char* gone : {"usr/share/vql", "usr/share/doc/vql-music"}) {
        EXPECT_FALSE(fs::exists(root.root() / gone)) << gone;
    }
    EXPECT_TRUE(fs::is_regular_file(root.root() / "usr/share/doc/vql/copyright"));

    ASSERT_EQ(root.dpkg("--purge vql vql-music", said), 0) << said;
    EXPECT_EQ(root.contents(), std::vector<std::string>{});
    for (const char* package : {"vql", "vql-music"}) {
        const std::string query = scratch.path() + "/query";
        EXPECT_NE(
            runCommand("dpkg-query --root='" + root.root().string() + "' -s " + package, query), 0)
            << readFile(query);
    }
}

// lintian checks a package against Debian policy; nothing it reports is allowed, down to its
// informational and pedantic remarks. Only a hardened build makes the package users get: the
// sanitizer build lacks the protections lintian looks for, and its runtime's own texts are
// not vql's.
TEST(Package, LintianReportsNothingDownToPedantic) {
#if !VQL_TEST_HARDENED
    GTEST_SKIP() << "this build is not hardened (the sanitizer build never is)";
#endif
    if (std::system("command -v lintian >/dev/null") != 0) {
        GTEST_SKIP() << "lintian is not installed (./dev test installs it)";
    }
    const ScratchDirectory scratch;
    const Debs debs = buildDebs(scratch.path());
    ASSERT_FALSE(debs.empty());
    const std::string report = scratch.path() + "/lintian";
    // This build tree's prefix is /usr/local, so its module sits in lib/vql rather than in
    // the multiarch folder of a package built for /usr (./dev package, which runs lintian
    // with no exception), and cpack then adds an ldconfig call it does not need.
    const int status = runCommand(
        "timeout 300 lintian --display-info --pedantic --fail-on error,warning,info,pedantic "
        "--suppress-tags maintscript-calls-ldconfig '" +
            debs.vql.string() + "' '" + debs.music.string() + "'",
        report);
    EXPECT_EQ(status, 0) << readFile(report);
}

// Whether this compiler's programs can carry CET's control-flow protection: only when the C
// library's start files were built with it too, which Debian 12's are not.
bool toolchainMarksControlFlowProtection(const std::string& scratch) {
    const std::string log = scratch + "/cet";
    return runCommand("echo 'int main() { return 0; }' | '" VQL_TEST_CXX
                      "' -fcf-protection -x c++ - -o '" +
                          scratch + "/cet-probe' && readelf -n '" + scratch +
                          "/cet-probe' | grep -q 'x86 feature: IBT, SHSTK'",
                      log) == 0;
}

// The packaged program and its audio module carry the protections Debian builds with, as
// hardening-check finds them: PIE, the stack protector, checked libc calls, full RELRO with
// immediate binding, and control-flow protection where the toolchain can give it.
TEST(Package, HardeningCheckFindsEveryProtection) {
#if !VQL_TEST_HARDENED
    GTEST_SKIP() << "this build is not hardened (the sanitizer build never is)";
#endif
    if (std::system("command -v hardening-check >/dev/null") != 0) {
        GTEST_SKIP() << "hardening-check is not installed (./dev test installs devscripts)";
    }
    const ScratchDirectory scratch;
    const std::string log = scratch.path() + "/log";
    const Debs debs = buildDebs(scratch.path());
    ASSERT_FALSE(debs.empty());
    const fs::path root = fs::path(scratch.path()) / "root";
    for (const fs::path& deb : {debs.vql, debs.music}) {
        ASSERT_EQ(runCommand("dpkg-deb -x '" + deb.string() + "' '" + root.string() + "'", log), 0)
            << readFile(log);
    }
    fs::path module;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename() == "vql-sdl-audio.so") {
            module = entry.path();
        }
    }
    ASSERT_FALSE(module.empty()) << "no audio module in the package";

    const bool controlFlow = toolchainMarksControlFlowProtection(scratch.path());
    if (!controlFlow) {
        std::cout << "Control-flow protection is not checked: this toolchain's start files "
                     "lack it\n";
    }
    const std::string report = scratch.path() + "/report";
    const int status =
        runCommand(std::string("hardening-check ") + (controlFlow ? "" : "--nocfprotection ") +
                       "'" + (root / "usr/bin/vql").string() + "' '" + module.string() + "'",
                   report);
    const std::string found = readFile(report);
    EXPECT_EQ(status, 0) << found;
    // Not only nothing found missing: the program's calls are checked ones.
    EXPECT_NE(found.find("Fortify Source functions: yes"), std::string::npos) << found;
    for (const char* line :
         {"Stack protected: yes", "Read-only relocations: yes", "Immediate binding: yes"}) {
        const std::size_t first = found.find(line);
        EXPECT_NE(first, std::string::npos) << line << "\n" << found;
        EXPECT_NE(found.find(line, first + 1), std::string::npos) << line << " (for both files)\n"
                                                                  << found;
    }
}

// Installed into any prefix, the manual page names the song that is there, by its absolute
// path.
TEST(Install, TheManualPagesSongIsWhereThePrefixPutsIt) {
    const ScratchDirectory scratch;
    const fs::path prefix = fs::path(scratch.path()) / "my-prefix here";
    const std::string log = scratch.path() + "/log";
    ASSERT_EQ(runCommand("timeout 120 '" VQL_TEST_CMAKE "' --install '" VQL_TEST_BUILD_DIR
                         "' --prefix '" +
                             prefix.string() + "'",
                         log),
              0)
        << readFile(log);
    const std::string page = scratch.path() + "/vql.1";
    ASSERT_EQ(runCommand("zcat '" + (prefix / "share/man/man1/vql.1.gz").string() + "'", page), 0);
    // The song's absolute path in the prefix installed into, not the configured one; and
    // every other installed file the page names is there too.
    EXPECT_EQ(installedSongIn(readFile(page)), (prefix / "share/vql/Song.mp3").string())
        << readFile(page);
    for (const fs::path file : filesIn(readFile(page))) {
        if (file.is_absolute()) {
            EXPECT_TRUE(fs::is_regular_file(file)) << file;
            EXPECT_EQ(file.lexically_relative(prefix).begin()->string(), "share") << file;
        }
    }
    // zsh reads vendor-completions under /usr alone (the package's, checked there): any other
    // prefix's completion is in site-functions, and the page says so.
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/zsh/site-functions/_vql"));
    EXPECT_FALSE(fs::exists(prefix / "share/zsh/vendor-completions"));
    EXPECT_NE(readFile(page).find("/share/zsh/site\\-functions/_vql"), std::string::npos);
}

// The words of an entry's tag line in a manual page's source, as the reader sees them:
// without the macro, font changes and quotes, with troff's escapes undone.
std::vector<std::string> tagWords(const std::string& line) {
    std::string text =
        line.starts_with(".") ? line.substr(std::min(line.find(' '), line.size())) : line;
    const std::pair<std::string, std::string> escapes[] = {
        {"\\fB", ""}, {"\\fI", ""}, {"\\fR", ""}, {"\\fP", ""},
        {"\\&", ""},  {"\"", ""},   {"\\-", "-"}, {"\\(aq", "'"},
    };
    for (const auto& [escape, meaning] : escapes) {
        for (std::size_t at = text.find(escape); at != std::string::npos;
             at = text.find(escape, at + meaning.size())) {
            text.replace(at, escape.size(), meaning);
        }
    }
    std::vector<std::string> words;
    std::string word;
    for (const char c : text + " ") {
        if (std::string_view(" ,=[]|").find(c) != std::string_view::npos) {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// The words of the tag lines of every .TP entry in the section of the page source with
// that title.
std::vector<std::vector<std::string>> entryTags(const std::string& source,
                                                const std::string& title) {
    std::vector<std::vector<std::string>> tags;
    const std::size_t start = source.find(".SH " + title + "\n");
    if (start == std::string::npos) {
        return tags;
    }
    const std::vector<std::string> lines =
        linesOf(source.substr(start, source.find("\n.SH ", start + 1) - start));
    for (std::size_t index = 0; index + 1 < lines.size(); ++index) {
        if (lines[index] == ".TP" || lines[index].starts_with(".TP ")) {
            tags.push_back(tagWords(lines[index + 1]));
        }
    }
    return tags;
}

// groff reports every problem it meets in the page when asked with -ww.
TEST(Manual, RendersWithoutAWarningAndNamesEveryOptionAndCommand) {
    const ScratchDirectory scratch;
    const std::string page = VQL_TEST_BUILD_DIR "/doc/vql.1";
    const std::string warnings = scratch.path() + "/warnings";
    EXPECT_EQ(runCommand("groff -man -ww -z '" + page + "'", warnings), 0);
    EXPECT_EQ(readFile(warnings), "");
    const std::string source = readFile(page);

    // Each option --help lists, long and short, has an entry of OPTIONS; and each command
    // it lists has an entry of COMMANDS that starts with the command's name.
    const std::vector<std::vector<std::string>> optionTags = entryTags(source, "OPTIONS");
    const std::vector<std::vector<std::string>> commandTags = entryTags(source, "COMMANDS");
    const HelpLists help = helpLists();
    for (const std::string& command : help.commands) {
        EXPECT_TRUE(
            std::any_of(commandTags.begin(), commandTags.end(),
                        [&](const auto& tag) { return !tag.empty() && tag.front() == command; }))
            << "no entry for the command " << command;
    }
    std::size_t options = 0;
    for (const std::string& column : help.optionColumns) {
        for (const std::string& option : tagWords(column)) {
            if (!option.starts_with("-")) {
                continue;
            }
            ++options;
            EXPECT_TRUE(std::any_of(optionTags.begin(), optionTags.end(),
                                    [&](const auto& tag) {
                                        return std::find(tag.begin(), tag.end(), option) !=
                                               tag.end();
                                    }))
                << "no entry for the option " << option;
        }
    }
    EXPECT_GE(options, 3U) << "the options of --help were not found in:\n" << helpText();
}

// SEE ALSO names the programs the page compares vql with, in the order man-pages(7) asks
// for: by section, then by name.
TEST(Manual, SeeAlsoNamesTheProgramsItComparesWithInOrder) {
    const std::string source = readFile(VQL_TEST_BUILD_DIR "/doc/vql.1");
    const std::size_t start = source.find("\n.SH SEE ALSO\n");
    ASSERT_NE(start, std::string::npos);
    std::vector<std::pair<std::string, std::string>> pages;
    for (const std::string& line : linesOf(source.substr(start + 1))) {
        if (line.starts_with(".BR ")) {
            const std::vector<std::string> words = tagWords(line);
            ASSERT_EQ(words.size(), 2U) << line;
            pages.emplace_back(words[1], words[0]);
        }
    }
    for (const auto& page :
         {std::pair<std::string, std::string>{"(1)", "shuf"}, {"(6)", "rolldice"}}) {
        EXPECT_NE(std::find(pages.begin(), pages.end(), page), pages.end())
            << page.second << page.first << " is not in SEE ALSO";
    }
    EXPECT_TRUE(std::is_sorted(pages.begin(), pages.end()));
}

// The lines of text without the spaces they start with.
std::vector<std::string> unindentedLinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string& line : linesOf(text)) {
        lines.push_back(line.substr(std::min(line.find_first_not_of(' '), line.size())));
    }
    return lines;
}

// mandoc's lint, down to its style remarks (lines over 80 bytes, paragraph macros that do
// nothing), finds nothing in the page, as built and as installed; the page's sections that
// man-pages(7) names come in its order, and the synopsis shows the forms of help.
TEST(Manual, LintsCleanWithSectionsInManPagesOrder) {
    const ScratchDirectory scratch;
    const std::string page = VQL_TEST_BUILD_DIR "/doc/vql.1";
    if (std::system("command -v mandoc >/dev/null") == 0) {
        const std::string report = scratch.path() + "/lint";
        EXPECT_EQ(runCommand("mandoc -T lint -W style '" + page + "'", report), 0)
            << readFile(report);
        EXPECT_EQ(readFile(report), "");
    } else {
        ADD_FAILURE() << "mandoc is not installed (./dev test installs it)";
    }

    const std::string source = readFile(page);
    const std::vector<std::string> order = {
        "NAME",        "SYNOPSIS",     "CONFIGURATION", "DESCRIPTION", "OPTIONS",
        "EXIT STATUS", "RETURN VALUE", "ERRORS",        "ENVIRONMENT", "FILES",
        "ATTRIBUTES",  "VERSIONS",     "STANDARDS",     "HISTORY",     "NOTES",
        "CAVEATS",     "BUGS",         "EXAMPLES",      "AUTHORS",     "REPORTING BUGS",
        "COPYRIGHT",   "SEE ALSO"};
    std::vector<std::size_t> found;
    std::vector<std::string> headings;
    for (const std::string& line : linesOf(source)) {
        if (line.starts_with(".SH ")) {
            std::string heading = line.substr(4);
            if (heading.size() >= 2 && heading.front() == '"' && heading.back() == '"') {
                heading = heading.substr(1, heading.size() - 2);
            }
            headings.push_back(heading);
            const auto at = std::find(order.begin(), order.end(), heading);
            if (at != order.end()) {
                found.push_back(static_cast<std::size_t>(at - order.begin()));
            }
        }
    }
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end())) << ::testing::PrintToString(headings);
    EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end())
        << ::testing::PrintToString(headings);
    // EXIT STATUS follows OPTIONS at once, and every section a user looks for is there.
    const auto options = std::find(headings.begin(), headings.end(), "OPTIONS");
    ASSERT_NE(options, headings.end()) << ::testing::PrintToString(headings);
    ASSERT_NE(options + 1, headings.end());
    EXPECT_EQ(*(options + 1), "EXIT STATUS") << ::testing::PrintToString(headings);
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "FILES",
                                "EXAMPLES", "REPORTING BUGS", "SEE ALSO"}) {
        EXPECT_NE(std::find(headings.begin(), headings.end(), section), headings.end()) << section;
    }

    const std::string rendered = scratch.path() + "/vql.txt";
    ASSERT_EQ(
        runCommand("MANWIDTH=80 groff -man -Tascii -P-c -P-b -P-o -P-u '" + page + "'", rendered),
        0);
    const std::vector<std::string> lines = unindentedLinesOf(readFile(rendered));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "vql --help | --version | help [COMMAND]"),
              lines.end())
        << readFile(rendered);
    // ENVIRONMENT has an entry for each variable vql reads, the one that keeps the song off
    // beside NO_COLOR.
    const std::vector<std::vector<std::string>> variables = entryTags(source, "ENVIRONMENT");
    for (const char* variable : {"NO_COLOR", "VQL_NO_MUSIC", "TERM"}) {
        EXPECT_NE(std::find(variables.begin(), variables.end(), std::vector<std::string>{variable}),
                  variables.end())
            << variable;
    }
    // REPORTING BUGS names the address and the home page that --help ends with.
    const std::string text = readFile(rendered);
    const std::size_t reporting = text.find("\nREPORTING BUGS\n");
    ASSERT_NE(reporting, std::string::npos);
    const std::string bugs = text.substr(reporting, text.find("\nSEE ALSO\n") - reporting);
    EXPECT_NE(bugs.find(VQL_TEST_CONTACT_ADDRESS), std::string::npos) << bugs;
    EXPECT_NE(bugs.find(VQL_TEST_HOME_PAGE), std::string::npos) << bugs;
}

// The Windows README.txt, the manual of the zip, has a line for each command and option
// --help lists (made from --help, as the build writes it).
TEST(WindowsReadme, NamesEveryCommandAndOptionOfTheHelp) {
    const std::string readme = readFile(VQL_TEST_BUILD_DIR "/README.txt");
    const HelpLists help = helpLists();
    for (const std::string& command : help.commands) {
        EXPECT_NE(readme.find("\r\n  " + command + " "), std::string::npos)
            << "README.txt has no line for the command " << command;
    }
    for (const std::string& column : help.optionColumns) {
        // A column too wide for the help's has a line of its own.
        EXPECT_TRUE(readme.find("  " + column + "  ") != std::string::npos ||
                    readme.find("  " + column + "\r\n") != std::string::npos)
            << "README.txt has no line for " << column;
    }
}

// The menu in the manual and in the Windows README.txt is the menu vql prints: the lines
// from "Please select" on, as vql prints them at start, are lines of the rendered page and of
// the README in the same order, one after another.
TEST(Manual, ShowsTheMenuAsVqlPrintsIt) {
    // No input: vql prints the banner and the menu, finds the input ended and exits.
    VqlOptions options;
    options.arguments = {"--no-music"};
    const VqlRun run = runVql("", options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::size_t menuStart = run.out.find("Please select\n");
    ASSERT_NE(menuStart, std::string::npos) << run.out;
    const std::vector<std::string> menu = linesOf(run.out.substr(menuStart));
    ASSERT_GT(menu.size(), 2U) << run.out;

    const ScratchDirectory scratch;
    const std::string rendered = scratch.path() + "/vql.txt";
    ASSERT_EQ(
        runCommand("groff -man -Tascii -P-c -P-b -P-o -P-u '" VQL_TEST_BUILD_DIR "/doc/vql.1'",
                   rendered),
        0)
        << readFile(rendered);
    for (const std::string& document :
         {rendered, std::string(VQL_SOURCE_DIR "/packaging/windows_readme.txt.in")}) {
        const std::vector<std::string> lines = unindentedLinesOf(readFile(document));
        EXPECT_NE(std::search(lines.begin(), lines.end(), menu.begin(), menu.end()), lines.end())
            << "the menu as vql prints it:\n"
            << run.out.substr(menuStart) << "is not in " << document << ":\n"
            << readFile(document);
    }
}

}  // namespace
