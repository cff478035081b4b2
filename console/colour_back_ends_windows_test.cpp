#include "console/colour_back_ends_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

namespace {

// Yellow on blue, as `color 1e` leaves a console.
constexpr WORD startAttributes = 0x1e;

// The test's console, its screen cleared and its attributes at startAttributes, which the
// built vql.exe shares, with standard input from a pipe that this test writes to. Under wine
// there is a console only when wine runs in a terminal (WineConsole.* in cmake/).
class VqlInAConsole {
  public:
    VqlInAConsole() {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        screen_ =
            CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inherited, OPEN_EXISTING, 0, nullptr);
        DWORD mode = 0;
        if (screen_ == INVALID_HANDLE_VALUE || GetConsoleMode(screen_, &mode) == 0) {
            return;
        }
        // Room for the whole dialogue, so that nothing scrolls away.
        SetConsoleScreenBufferSize(screen_, {80, 200});
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(screen_, &info);
        cells_ = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
        DWORD done = 0;
        FillConsoleOutputCharacterA(screen_, ' ', cells_, {0, 0}, &done);
        FillConsoleOutputAttribute(screen_, startAttributes, cells_, {0, 0}, &done);
        SetConsoleCursorPosition(screen_, {0, 0});
        SetConsoleTextAttribute(screen_, startAttributes);
        ready_ = true;
    }
    ~VqlInAConsole() {
        if (process_ != nullptr) {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 5000);
            CloseHandle(process_);
        }
        if (typing_ != nullptr) {
            CloseHandle(typing_);
        }
        if (screen_ != INVALID_HANDLE_VALUE) {
            CloseHandle(screen_);
        }
    }
    VqlInAConsole(const VqlInAConsole&) = delete;
    VqlInAConsole& operator=(const VqlInAConsole&) = delete;

    bool ready() const { return ready_; }

    // Starts vql.exe --no-music (beside this test program), with NO_COLOR and TERM out of its
    // environment.
    bool start() {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE reading = nullptr;
        if (CreatePipe(&reading, &typing_, &inherited, 0) == 0) {
            return false;
        }
        SetHandleInformation(typing_, HANDLE_FLAG_INHERIT, 0);
        char self[MAX_PATH];
        const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string program(self, length);
        program.replace(program.find_last_of('\\') + 1, std::string::npos, "vql.exe");
        std::string commandLine = "\"" + program + "\" --no-music";

        std::string environment;
        const LPCH strings = GetEnvironmentStringsA();
        for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
            if (_strnicmp(entry, "NO_COLOR=", 9) != 0 && _strnicmp(entry, "TERM=", 5) != 0) {
                environment.append(entry).push_back('\0');
            }
        }
        FreeEnvironmentStringsA(strings);
        environment.push_back('\0');

        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = reading;
        startup.hStdOutput = screen_;
        startup.hStdError = screen_;
        PROCESS_INFORMATION started{};
        const BOOL made = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr,
                                         TRUE, 0, environment.data(), nullptr, &startup, &started);
        CloseHandle(reading);
        if (made == 0) {
            return false;
        }
        CloseHandle(started.hThread);
        process_ = started.hProcess;
        return true;
    }

    void type(std::string_view text) {
        DWORD written = 0;
        WriteFile(typing_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    // Ctrl-C typed at the console's keyboard.
    void pressCtrlC() {
        HANDLE keyboard =
            CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        INPUT_RECORD press[2]{};
        for (int i = 0; i < 2; ++i) {
            press[i].EventType = KEY_EVENT;
            press[i].Event.KeyEvent.bKeyDown = i == 0;
            press[i].Event.KeyEvent.wRepeatCount = 1;
            press[i].Event.KeyEvent.wVirtualKeyCode = 'C';
            press[i].Event.KeyEvent.uChar.AsciiChar = '\x03';
            press[i].Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
        }
        DWORD written = 0;
        WriteConsoleInputA(keyboard, press, 2, &written);
        CloseHandle(keyboard);
    }
    void endInput() {
        CloseHandle(typing_);
        typing_ = nullptr;
    }

    // vql's exit status once it has ended, within the deadline; -1 if it had to be killed.
    long long waitForExit() {
        if (WaitForSingleObject(process_, 30000) != WAIT_OBJECT_0) {
            return -1;
        }
        DWORD status = 0;
        GetExitCodeProcess(process_, &status);
        CloseHandle(process_);
        process_ = nullptr;
        return status;
    }

    // Waits, up to the deadline, until text is on the screen times times.
    bool waitForText(std::string_view text, int times = 1) {
        for (int i = 0; i < 300; ++i) {
            const std::string shown = screenText();
            int found = 0;
            for (std::size_t at = shown.find(text); at != std::string::npos;
                 at = shown.find(text, at + 1)) {
                ++found;
            }
            if (found >= times) {
                return true;
            }
            Sleep(100);
        }
        return false;
    }

    // Every character on the screen, row after row.
    std::string screenText() const {
        std::string text(cells_, ' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterA(screen_, text.data(), cells_, {0, 0}, &read);
        text.resize(read);
        return text;
    }

    // The attributes of every cell that holds a character other than a space, in the order
    // they show on the screen, each once.
    std::vector<WORD> attributesOfText() const {
        const std::string text = screenText();
        std::vector<WORD> attributes(text.size());
        DWORD read = 0;
        ReadConsoleOutputAttribute(screen_, attributes.data(), static_cast<DWORD>(text.size()),
                                   {0, 0}, &read);
        std::vector<WORD> seen;
        for (std::size_t i = 0; i < read; ++i) {
            if (text[i] != ' ' &&
                std::find(seen.begin(), seen.end(), attributes[i]) == seen.end()) {
                seen.push_back(attributes[i]);
            }
        }
        return seen;
    }

    // The attributes that text written now would get.
    WORD currentAttributes() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(screen_, &info);
        return info.wAttributes;
    }

  private:
    bool ready_ = false;
    HANDLE screen_ = INVALID_HANDLE_VALUE;
    DWORD cells_ = 0;
    HANDLE typing_ = nullptr;
    HANDLE process_ = nullptr;
};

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
        VqlInAConsole console;
        if (!console.ready()) {
            GTEST_SKIP() << "no console here (WineConsole.Colours runs this in a terminal)";
        }
        ASSERT_TRUE(console.start());
        // A number from 1 up to 7: a result in its colour, then the menu again.
        console.type("3\n1\n7\n");
        ASSERT_TRUE(console.waitForText("Please select", 2)) << console.screenText();
        long long status = 0;
        switch (c.end) {
            case End::ExitChosen:
                console.type("9\n");
                status = console.waitForExit();
                EXPECT_EQ(status, 0);
                break;
            case End::EndOfInput:
                console.endInput();
                status = console.waitForExit();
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
                status = console.waitForExit();
                EXPECT_EQ(status, STATUS_CONTROL_C_EXIT);
                break;
        }
        ASSERT_NE(status, -1) << "vql.exe did not end\n" << console.screenText();
        EXPECT_EQ(console.currentAttributes(), startAttributes);
        // Magenta banner, light grey menu, bright green result: on blue, in that order.
        EXPECT_EQ(console.attributesOfText(), (std::vector<WORD>{0x15, 0x17, 0x1a}))
            << console.screenText();
    }
}

}  // namespace
