#include <gtest/gtest.h>
#include <sys/stat.h>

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
    replaceFile(kept)->commit();
    EXPECT_EQ(modeOf(kept), 0640u);

    const mode_t mask = umask(027);
    const std::string fresh = scratch.path() + "/fresh";
    replaceFile(fresh)->commit();
    umask(mask);
    EXPECT_EQ(modeOf(fresh), 0640u);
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
