#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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
