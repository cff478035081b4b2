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

// The Debian package built from this build tree into dir, by cpack; empty when that failed
// (with the reason added to the test's failures).
fs::path buildDeb(const std::string& dir) {
    const std::string log = dir + "/cpack.log";
    const int status =
        runCommand("timeout 300 '" VQL_TEST_CPACK "' -G DEB --config '" VQL_TEST_BUILD_DIR
                   "/CPackConfig.cmake' -B '" +
                       dir + "/out'",
                   log);
    EXPECT_EQ(status, 0) << readFile(log);
    fs::path deb;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir + "/out", error)) {
        if (entry.path().extension() == ".deb") {
            deb = entry.path();
        }
    }
    return deb;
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

// The package is built from this build tree, unpacked as dpkg would install it, and the
// unpacked vql started from an empty directory: it plays the song installed with it.
TEST(Package, UnpackedVqlPlaysItsOwnSongFromAnEmptyDirectory) {
    const ScratchDirectory scratch;
    const std::string log = scratch.path() + "/log";
    const fs::path deb = buildDeb(scratch.path());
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
    for (const char* file :
         {"usr/bin/vql", "usr/share/vql/Song.mp3", "usr/share/man/man1/vql.1.gz",
          "usr/share/doc/vql/README", "usr/share/doc/vql/copyright",
          "usr/share/doc/vql/changelog.gz", "usr/share/bash-completion/completions/vql",
          "usr/share/zsh/vendor-completions/_vql", "usr/share/fish/vendor_completions.d/vql.fish",
          "usr/share/lintian/overrides/vql"}) {
        EXPECT_TRUE(fs::is_regular_file(root / file)) << file;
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
    const fs::path deb = buildDeb(scratch.path());
    ASSERT_FALSE(deb.empty());
    const std::string report = scratch.path() + "/lintian";
    // This build tree's prefix is /usr/local, so its module sits in lib/vql rather than in
    // the multiarch folder of a package built for /usr (./dev package, which runs lintian
    // with no exception), and cpack then adds an ldconfig call it does not need.
    const int status = runCommand(
        "timeout 300 lintian --display-info --pedantic --fail-on error,warning,info,pedantic "
        "--suppress-tags maintscript-calls-ldconfig '" +
            deb.string() + "'",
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
    const fs::path deb = buildDeb(scratch.path());
    ASSERT_FALSE(deb.empty());
    const fs::path root = fs::path(scratch.path()) / "root";
    ASSERT_EQ(runCommand("dpkg-deb -x '" + deb.string() + "' '" + root.string() + "'", log), 0)
        << readFile(log);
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

// The lines of text without the spaces they start with.
std::vector<std::string> unindentedLinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string& line : linesOf(text)) {
        lines.push_back(line.substr(std::min(line.find_first_not_of(' '), line.size())));
    }
    return lines;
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
