#include "console/streams_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "console/signals_windows.h"

namespace {

// Both ends of an anonymous pipe, closed when it goes.
struct Pipe {
    Pipe() { CreatePipe(&reading, &writing, nullptr, 0); }
    ~Pipe() {
        closeReading();
        closeWriting();
    }
    void closeReading() {
        if (reading != nullptr) {
            CloseHandle(reading);
            reading = nullptr;
        }
    }
    void closeWriting() {
        if (writing != nullptr) {
            CloseHandle(writing);
            writing = nullptr;
        }
    }
    void put(const std::string& bytes) {
        DWORD put = 0;
        WriteFile(writing, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    }
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
};

// Everything input delivers until it ends.
std::string readAll(InputSource& input) {
    std::string text;
    char buffer[64];
    for (std::ptrdiff_t got; (got = input.read(buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

TEST(HandleInput, APipeDeliversEveryByteUntranslated) {
    Pipe pipe;
    const std::string bytes = "1\r\n\x1a 2\n\x1a";
    pipe.put(bytes);
    pipe.closeWriting();
    HandleInput input(pipe.reading, false);
    EXPECT_TRUE(input.readyToRead());
    EXPECT_EQ(readAll(input), bytes);
    EXPECT_EQ(input.read(nullptr, 0), 0) << "ended stays ended";
}

TEST(HandleInput, OnAConsoleCtrlZEndsTheInput) {
    for (const auto& [typed, delivered] :
         {std::pair<std::string, std::string>{"5\r\n\x1a\r\n", "5\r\n"},
          {"ab\x1a\r\ncd\r\n", "ab"},
          {"\x1a\r\n7\r\n", ""}}) {
        Pipe pipe;
        pipe.put(typed);
        // Read as a console would be: line by line, Ctrl-Z left in the text.
        HandleInput input(pipe.reading, true);
        EXPECT_EQ(readAll(input), delivered);
    }
}

// A closed pipe is the end of the input; a handle that cannot be read is a read error, in
// the system's words, never an end.
TEST(HandleInput, AnUnreadableHandleIsAReadError) {
    Pipe pipe;
    pipe.closeWriting();
    HandleInput ended(pipe.reading, false);
    char byte = 0;
    EXPECT_EQ(ended.read(&byte, 1), 0);

    Pipe other;
    // The writing end of a pipe cannot be read.
    HandleInput input(other.writing, false);
    try {
        input.read(&byte, 1);
        FAIL() << "no error";
    } catch (const InputError& error) {
        EXPECT_GT(std::string(error.what()).size(), 3u);
    }
}

// Ready means a read returns at once; when that cannot be told, the answer is no, so the
// prompts go out before a read that may wait.
TEST(HandleInput, ReadyOnlyWhenAReadCannotWait) {
    {
        Pipe pipe;
        HandleInput input(pipe.reading, false);
        EXPECT_FALSE(input.readyToRead()) << "an empty pipe";
        pipe.put("x");
        EXPECT_TRUE(input.readyToRead()) << "a pipe with a byte in it";
        pipe.closeWriting();
        EXPECT_TRUE(input.readyToRead()) << "a pipe with a byte in it and no writer";
        char byte;
        EXPECT_EQ(input.read(&byte, 1), 1);
        EXPECT_TRUE(input.readyToRead()) << "an empty pipe without a writer";
        EXPECT_EQ(input.read(&byte, 1), 0);
    }
    {
        Pipe pipe;
        // The writing end of a pipe cannot be peeked: the peek fails, whatever the pipe holds.
        pipe.put("x");
        HandleInput input(pipe.writing, false);
        EXPECT_FALSE(input.readyToRead()) << "a pipe that cannot be peeked";
    }
    {
        char name[MAX_PATH];
        char folder[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
        GetTempFileNameA(folder, "vql", 0, name);
        const HANDLE file = CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(HandleInput(file, false).readyToRead()) << "an empty file";
        CloseHandle(file);
    }
    {
        const HANDLE device =
            CreateFileA("NUL", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(device, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(HandleInput(device, false).readyToRead()) << "a character device";
        CloseHandle(device);
    }
    EXPECT_FALSE(HandleInput(nullptr, false).readyToRead()) << "no handle at all";
}

TEST(HandleOutput, BytesGoOutUntranslated) {
    Pipe pipe;
    HandleOutput output(pipe.writing);
    const std::string bytes = "a\nb\r\n\x1a";
    output.write(bytes.data(), bytes.size());
    pipe.closeWriting();
    HandleInput input(pipe.reading, false);
    EXPECT_EQ(readAll(input), bytes);
}

TEST(HandleOutput, AFailedWriteSaysWhy) {
    Pipe pipe;
    // The reading end of a pipe cannot be written.
    HandleOutput output(pipe.reading);
    try {
        output.write("x", 1);
        FAIL() << "no error";
    } catch (const OutputError& error) {
        // The system's words, without the full stop and line end FormatMessage puts after
        // them: the line is one sentence, as strerror's words make it on Linux.
        const std::string what = error.what();
        const std::string prefix = "cannot write to standard output: ";
        EXPECT_EQ(what.rfind(prefix, 0), 0u) << what;
        EXPECT_GT(what.size(), prefix.size() + 3) << what;
        EXPECT_NE(what.back(), '.') << what;
        EXPECT_NE(what.back(), '\n') << what;
        EXPECT_NE(what.back(), ' ') << what;
    }
}

TEST(HandleOutputDeathTest, AClosedPipeEndsTheProgramQuietly) {
    EXPECT_EXIT(
        {
            Pipe pipe;
            pipe.closeReading();
            HandleOutput(pipe.writing).write("x", 1);
            std::exit(0);
        },
        testing::ExitedWithCode(1), "^$");
}

TEST(ControlEventDeathTest, WakesABlockedReadAndEndsAsCtrlCDoes) {
    EXPECT_EXIT(
        {
            installSignalHandlers();
            Pipe pipe;
            HandleInput input(pipe.reading, false);
            std::thread typist([] {
                Sleep(200);
                handleControlEvent(CTRL_C_EVENT);
            });
            typist.detach();
            char buffer[8];
            if (input.read(buffer, sizeof buffer) == -1 && pendingSignal() == SIGINT) {
                dieOfSignal(pendingSignal());
            }
            std::exit(0);
        },
        testing::ExitedWithCode(static_cast<int>(STATUS_CONTROL_C_EXIT)), "");
}

}  // namespace
