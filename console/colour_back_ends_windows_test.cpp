#include "console/colour_back_ends_windows.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

// Whether this process has a console, made if need be (wine has none to make unless it runs
// on a terminal).
bool haveConsole() {
    const auto console = [] {
        DWORD mode = 0;
        const Handle output(CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
        return output.handle != INVALID_HANDLE_VALUE && GetConsoleMode(output.handle, &mode) != 0;
    };
    return console() || (AllocConsole() != 0 && console());
}

// In a child: standard output on the console, the environment holding only setting of the
// two that matter; exits with 1 when standard output gets colours, 0 when not.
[[noreturn]] void exitWithColoursOnTheConsole(const char* setting) {
    SetStdHandle(STD_OUTPUT_HANDLE,
                 CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr));
    _putenv("NO_COLOR=");
    _putenv("TERM=");
    if (setting != nullptr) {
        _putenv(setting);
    }
    std::_Exit(standardOutputColours() != nullptr ? 1 : 0);
}

// The program's own choice for its standard output on a console: colours, unless NO_COLOR
// says otherwise or TERM is dumb. The build's tests run this again on wine's console over a
// pseudo-terminal, with VQL_TEST_CONSOLE set, where it must not be skipped.
TEST(WindowsConsoleColours, NoColourAndADumbTerminalTurnThemOffOnAConsole) {
    if (!haveConsole()) {
        if (std::getenv("VQL_TEST_CONSOLE") != nullptr) {
            FAIL() << "no console, although one was promised";
        }
        GTEST_SKIP() << "no console here";
    }
    struct Case {
        const char* setting;
        int colours;
    };
    for (const Case c : {Case{nullptr, 1}, Case{"NO_COLOR=1", 0}, Case{"NO_COLOR=", 1},
                         Case{"TERM=dumb", 0}, Case{"TERM=xterm", 1}}) {
        EXPECT_EXIT(exitWithColoursOnTheConsole(c.setting), testing::ExitedWithCode(c.colours), "")
            << (c.setting != nullptr ? c.setting : "neither");
    }
}

}  // namespace
