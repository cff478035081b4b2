#include "console/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "testing/scripted_console.h"

namespace {

namespace fs = std::filesystem;

// A directory of its own for each test, removed after it.
class Files : public testing::Test {
  protected:
    Files()
        : directory_(fs::temp_directory_path() /
                     ("vql-files-" +
                      std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                      "-" + std::to_string(std::random_device()()))) {
        fs::create_directory(directory_);
    }
    ~Files() override { fs::remove_all(directory_); }

    std::string path(const std::string& name) const { return (directory_ / name).string(); }

    // The stream is a temporary, closed as the statement ends, so the bytes are in the file before
    // the next call. Binary mode keeps "\n" one byte on Windows too.
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    std::string read(const std::string& name) const {
        std::ifstream file(path(name), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    // Counts every name, so a temporary file left behind shows up as one too many.
    std::size_t entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(directory_), fs::directory_iterator()));
    }

    fs::path directory_;
};

TEST_F(Files, AFileIsReadWholeThroughTheConsole) {
    std::string bytes;
    // Numbered lines differ from each other, so a piece lost, repeated or out of order between
    // reads changes the result.
    for (int line = 0; line < 30000; ++line) {
        bytes += "line " + std::to_string(line) + "\n";
    }
    write("list", bytes);
    ScriptedConsole console("standard input stays unread\n");
    std::string read;
    const auto file = openInputFile(path("list"));
    console.console.readRest(*file, [&read](std::string_view piece) { read.append(piece); });
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(console.input.reads, 0);
}

TEST_F(Files, AFileThatCannotBeOpenedIsRefusedInTheSystemsWords) {
    try {
        openInputFile(path("missing"));
        FAIL() << "opened a missing file";
    } catch (const FileError& error) {
        EXPECT_FALSE(std::string(error.what()).empty());
#ifndef _WIN32
        EXPECT_STREQ(error.what(), "No such file or directory");
#endif
    }
}

// The file is replaced only in commit, by the whole new text; until then, and when commit
// never comes, it holds what it held, and nothing else is left beside it.
TEST_F(Files, AReplacedFileHoldsTheOldBytesOrAllTheNew) {
    write("list", "old\n");
    {
        const auto file = replaceFile(path("list"));
        file->write("new ", 4);
        file->write("text\n", 5);
        EXPECT_EQ(read("list"), "old\n");
        file->commit();
    }
    EXPECT_EQ(read("list"), "new text\n");
    EXPECT_EQ(entries(), 1u);
    {
        // Never committed: the destructor abandons the new file at the closing brace.
        const auto file = replaceFile(path("list"));
        file->write("lost\n", 5);
    }
    EXPECT_EQ(read("list"), "new text\n");
    EXPECT_EQ(entries(), 1u);
    {
        const auto file = replaceFile(path("fresh"));
        file->commit();
    }
    // A missing file also reads as "", so it is the count below, list and fresh, that shows the
    // empty file was made.
    EXPECT_EQ(read("fresh"), "");
    EXPECT_EQ(entries(), 2u);
}

TEST_F(Files, NoFileIsMadeInADirectoryThatIsNot) {
    // The new file would go into none, which does not exist, so creating it already fails, before
    // any write or commit.
    EXPECT_THROW(replaceFile(path("none/list")), FileError);
    EXPECT_EQ(entries(), 0u);
}

// A new file that cannot take the old one's place is refused in commit, and removed: here a
// folder has taken the name meanwhile.
TEST_F(Files, AFailedMoveIsRefusedAndLeavesNothingBehind) {
    write("list", "old\n");
    const auto file = replaceFile(path("list"));
    file->write("new\n", 4);
    fs::remove(path("list"));
    fs::create_directory(path("list"));
    write("list/kept", "kept\n");
    EXPECT_THROW(file->commit(), FileError);
    EXPECT_EQ(read("list/kept"), "kept\n");
    EXPECT_EQ(entries(), 1u);
}

// A folder is no file to replace: it is refused at once, before anything is drawn, and
// nothing is made beside it.
TEST_F(Files, AFolderIsRefusedAtOnce) {
    fs::create_directory(path("folder"));
    EXPECT_THROW(replaceFile(path("folder")), FileError);
    EXPECT_EQ(entries(), 1u);
}

}  // namespace
