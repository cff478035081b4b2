#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "console/files.h"
#include "testing/test_process.h"

namespace {

mode_t modeOf(const std::string& path) {
    struct stat status;
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// A replaced file keeps its permissions; a new one gets what the umask lets a new file have.
TEST(ReplacingFile, KeepsThePermissionsOfTheFileItReplaces) {
    const ScratchDirectory scratch;
    const std::string kept = scratch.path() + "/kept";
    std::ofstream(kept) << "old\n";
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    // Another owner, where the test may give one (as root): the replaced file keeps it.
    const bool chowned = chown(kept.c_str(), 12345, 12346) == 0;
    replaceFile(kept)->commit();
    EXPECT_EQ(modeOf(kept), 0640u);
    if (chowned) {
        struct stat status;
        ASSERT_EQ(stat(kept.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 12345u);
        EXPECT_EQ(status.st_gid, 12346u);
    }

    const mode_t mask = umask(027);
    const std::string fresh = scratch.path() + "/fresh";
    replaceFile(fresh)->commit();
    umask(mask);
    EXPECT_EQ(modeOf(fresh), 0640u);
}

// A link is followed: the file it leads to is replaced, and the link stays a link.
TEST(ReplacingFile, ReplacesTheFileALinkLeadsTo) {
    const ScratchDirectory scratch;
    const std::string target = scratch.path() + "/target";
    const std::string link = scratch.path() + "/link";
    std::ofstream(target) << "old\n";
    ASSERT_EQ(symlink("target", link.c_str()), 0);
    const auto file = replaceFile(link);
    file->write("new\n", 4);
    file->commit();
    struct stat status;
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(readFile(target), "new\n");
}

// A link that leads nowhere yet is followed too: the file it names is made, beside it or
// through a chain of links, and every link stays a link.
TEST(ReplacingFile, MakesTheFileADanglingLinkNames) {
    const ScratchDirectory scratch;
    const std::string folder = scratch.path() + "/folder";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(symlink("made", (scratch.path() + "/dangling").c_str()), 0);
    ASSERT_EQ(symlink("folder/far", (scratch.path() + "/first").c_str()), 0);
    ASSERT_EQ(symlink("../first", (folder + "/second").c_str()), 0);
    ASSERT_EQ(symlink((scratch.path() + "/absolute-made").c_str(),
                      (scratch.path() + "/absolute").c_str()),
              0);
    const struct {
        std::string link;
        std::string made;
    } cases[] = {
        {scratch.path() + "/dangling", scratch.path() + "/made"},
        {folder + "/second", folder + "/far"},
        {scratch.path() + "/absolute", scratch.path() + "/absolute-made"},
    };
    for (const auto& c : cases) {
        const auto file = replaceFile(c.link);
        file->write("new\n", 4);
        file->commit();
        EXPECT_EQ(readFile(c.made), "new\n") << c.link;
        struct stat status;
        ASSERT_EQ(lstat(c.link.c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << c.link << " is no longer a link";
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              2);
}

// A loop of links is refused, as shuf refuses it, and nothing is made.
TEST(ReplacingFile, RefusesALoopOfLinks) {
    const ScratchDirectory scratch;
    ASSERT_EQ(symlink("loop", (scratch.path() + "/loop").c_str()), 0);
    ASSERT_EQ(symlink("two", (scratch.path() + "/one").c_str()), 0);
    ASSERT_EQ(symlink("one", (scratch.path() + "/two").c_str()), 0);
    for (const char* name : {"/loop", "/one"}) {
        try {
            replaceFile(scratch.path() + name);
            FAIL() << name << " replaced";
        } catch (const FileError& error) {
            EXPECT_STREQ(error.what(), "Too many levels of symbolic links") << name;
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()),
                            std::filesystem::directory_iterator()),
              3);
}

// Runs check in a child process as a user who is not root (nobody, when this runs as root:
// root may write any file), and returns its exit status; 100 when no such user could be had.
int exitStatusAsAUser(const std::function<int()>& check) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 ||
                               setuid(65534) != 0 || geteuid() == 0)) {
            _exit(100);
        }
        _exit(check());
    }
    bool timedOut = false;
    const int status = waitForChild(child, timedOut);
    return !timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file the user may not write is refused in the system's words, though its folder lets them
// put another file in its place; root may write it, and so replaces it, as shuf writes it.
TEST(ReplacingFile, RefusesAFileTheUserMayNotWriteWhoeverOwnsTheFolder) {
    const ScratchDirectory scratch;
    const std::string folder = scratch.path() + "/open";
    std::filesystem::create_directory(folder);
    const std::string file = folder + "/read-only";
    writeFile(file, "kept\n");
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    // Everyone may write the folder and reach it.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    struct stat above;
    ASSERT_EQ(stat(scratch.path().c_str(), &above), 0);
    const std::string root = std::filesystem::path(scratch.path()).parent_path().string();
    struct stat rootStatus;
    ASSERT_EQ(stat(root.c_str(), &rootStatus), 0);
    chmod(scratch.path().c_str(), 0711);
    chmod(root.c_str(), (rootStatus.st_mode & 07777) | 0111);
    const int status = exitStatusAsAUser([&file] {
        try {
            replaceFile(file)->commit();
            return 1;
        } catch (const FileError& error) {
            return std::strcmp(error.what(), "Permission denied") == 0 ? 0 : 2;
        }
    });
    chmod(root.c_str(), rootStatus.st_mode & 07777);
    chmod(scratch.path().c_str(), above.st_mode & 07777);
    if (status == 100) {
        GTEST_SKIP() << "no user but root to be had here";
    }
    EXPECT_EQ(status, 0) << "1: replaced, 2: refused in other words";
    EXPECT_EQ(readFile(file), "kept\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);

    if (geteuid() == 0) {
        const auto replaced = replaceFile(file);
        replaced->write("new\n", 4);
        replaced->commit();
        EXPECT_EQ(readFile(file), "new\n");
        EXPECT_EQ(modeOf(file), 0444u);
    }
}

// Two names are one file when they lead to it, by a link or as standard input.
TEST(SameFile, TellsOneFileByAnyOfItsNames) {
    const ScratchDirectory scratch;
    const std::string list = scratch.path() + "/list";
    const std::string other = scratch.path() + "/other";
    writeFile(list, "a\n");
    writeFile(other, "a\n");
    ASSERT_EQ(symlink("list", (scratch.path() + "/link").c_str()), 0);
    EXPECT_TRUE(sameFile(list, list));
    EXPECT_TRUE(sameFile(list, scratch.path() + "/link"));
    EXPECT_TRUE(sameFile(scratch.path() + "/./list", list));
    EXPECT_FALSE(sameFile(list, other));
    EXPECT_FALSE(sameFile(list, scratch.path() + "/missing"));
    EXPECT_FALSE(sameFile(scratch.path() + "/missing", scratch.path() + "/missing"));
    const int saved = dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    {
        std::FILE* const in = std::freopen(list.c_str(), "r", stdin);
        ASSERT_NE(in, nullptr);
        EXPECT_TRUE(sameFile("-", list));
        EXPECT_FALSE(sameFile("-", other));
    }
    dup2(saved, STDIN_FILENO);
    close(saved);
}

// What is not a regular file cannot be replaced, and is written as it is: /dev/null stays a
// device, and a write to /dev/full fails in the system's words, after the name as given.
TEST(ReplacingFile, WritesADeviceAsItIs) {
    replaceFile("/dev/null")->commit();
    struct stat status;
    ASSERT_EQ(stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    const auto full = replaceFile("/dev/full");
    try {
        full->write("x", 1);
        FAIL() << "wrote to /dev/full";
    } catch (const OutputError& error) {
        EXPECT_STREQ(error.what(), "/dev/full: No space left on device");
    }
}

// Nothing that cannot be read is taken for an empty file: a directory opens, and its first
// read fails in the system's words.
TEST(ReplacingFile, ADirectoryIsAReadError) {
    const ScratchDirectory scratch;
    const auto directory = openInputFile(scratch.path());
    char byte;
    try {
        directory->read(&byte, 1);
        FAIL() << "a directory read as a file";
    } catch (const InputError& error) {
        EXPECT_STREQ(error.what(), "Is a directory");
    }
}

}  // namespace
