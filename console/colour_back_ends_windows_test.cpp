#include "console/colour_back_ends_windows.h"

#include <gtest/gtest.h>

namespace {

// Closes a handle when it goes.
struct Handle {
    explicit Handle(HANDLE h) : handle(h) {}
    ~Handle() {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
    HANDLE handle;
};

TEST(WindowsConsoleColours, NoneOnAPipeOrTheNulDevice) {
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    ASSERT_NE(CreatePipe(&reading, &writing, nullptr, 0), 0);
    const Handle pipeIn(reading);
    const Handle pipeOut(writing);
    EXPECT_EQ(consoleColoursFor(writing, true), nullptr);

    const Handle nul(CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(nul.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(consoleColoursFor(nul.handle, true), nullptr);
}

TEST(WindowsConsoleColours, AttributesOnAConsoleUnlessColoursAreRefused) {
    const Handle console(CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
    DWORD mode = 0;
    if (console.handle == INVALID_HANDLE_VALUE || GetConsoleMode(console.handle, &mode) == 0) {
        GTEST_SKIP() << "no console here";
    }
    const auto colours = consoleColoursFor(console.handle, true);
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(colours->sequence(ConsoleColour::Result), "");
    EXPECT_EQ(consoleColoursFor(console.handle, false), nullptr);
}

}  // namespace
