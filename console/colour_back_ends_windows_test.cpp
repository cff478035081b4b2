#include "console/colour_back_ends_windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "testing/windows_console.h"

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

// Yellow on blue, as `color 1e` leaves a console.
constexpr WORD startAttributes = 0x1e;

BOOL WINAPI letControlEventPass(DWORD) {
    return TRUE;
}

// The dialogue's colours on a yellow-on-blue console: the banner, the menu and a result, each
// in its own foreground on the blue background; then the ends of the program, each of which
// puts back yellow on blue (output errors are in colour_back_ends_test.cpp).
TEST(VqlInAWindowsConsole, ColoursKeepTheBackgroundAndEveryEndPutsBackTheStart) {
    enum class End { ExitChosen, EndOfInput, CtrlC };
    struct Case {
        End end;
        const char* name;
    };
    for (const Case c : {Case{End::ExitChosen, "9 at the menu"},
                         Case{End::EndOfInput, "end of input"}, Case{End::CtrlC, "Ctrl-C"}}) {
        SCOPED_TRACE(c.name);
        // The test's console, its screen cleared and yellow on blue, which vql.exe shares, with
        // standard input from a pipe that this test writes to. Under wine there is a console
        // only when wine runs in a terminal (WineConsole.* in cmake/).
        TestConsole console;
        if (!console.ready()) {
            GTEST_SKIP() << "no console here (WineConsole.Colours runs this in a terminal)";
        }
        console.paint(startAttributes);
        ASSERT_TRUE(
            console.startVql(L"--no-music", TestConsole::Input::Pipe, {L"NO_COLOR", L"TERM"}));
        // A number from 1 up to 7: a result in its colour, then the menu again.
        console.typeOnInput("3\n1\n7\n");
        ASSERT_TRUE(console.waitForText(L"Please select", 2))
            << testing::PrintToString(console.screenText());
        long long status = 0;
        switch (c.end) {
            case End::ExitChosen:
                console.typeOnInput("9\n");
                status = console.waitForVql();
                EXPECT_EQ(status, 0);
                break;
            case End::EndOfInput:
                console.endInput();
                status = console.waitForVql();
                EXPECT_EQ(status, 0);
                break;
            case End::CtrlC:
                // The event goes to every process on the console; this test lets it pass,
                // and for good: the system delivers it to each process on a thread of its
                // own, so it can reach this one after vql has ended, and a handler taken
                // away by then would leave the default one, which ends the test process
                // without a word (about one run in twelve under wine). (Wine's console makes
                // no Ctrl-Break of a key, and GenerateConsoleCtrlEvent reaches no other
                // process there; vql takes both events the same way.)
                SetConsoleCtrlHandler(letControlEventPass, TRUE);
                console.pressCtrlC();
                status = console.waitForVql();
                EXPECT_EQ(status, STATUS_CONTROL_C_EXIT);
                break;
        }
        ASSERT_NE(status, -1) << "vql.exe did not end\n"
                              << testing::PrintToString(console.screenText());
        EXPECT_EQ(console.currentAttributes(), startAttributes);
        // Magenta banner, light grey menu, bright green result: on blue, in that order.
        EXPECT_EQ(console.attributesOfText(), (std::vector<WORD>{0x15, 0x17, 0x1a}))
            << testing::PrintToString(console.screenText());
    }
}

}  // namespace
