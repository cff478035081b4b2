#pragma once

// The console a test runs in, for tests of what vql shows there and reads from it. Under wine
// there is a console only when wine runs in a terminal (testing/wine_console.sh gives it one).

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

class TestConsole {
  public:
    // Opens the console's screen and keyboard, clears the screen and drops pending input.
    TestConsole() {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        screen_ =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
        keyboard_ =
            CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inherited, OPEN_EXISTING, 0, nullptr);
        DWORD mode = 0;
        if (screen_ == INVALID_HANDLE_VALUE || keyboard_ == INVALID_HANDLE_VALUE ||
            GetConsoleMode(screen_, &mode) == 0) {
            return;
        }
        SetConsoleScreenBufferSize(screen_, {80, 200});
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(screen_, &info);
        width_ = static_cast<DWORD>(info.dwSize.X);
        cells_ = width_ * static_cast<DWORD>(info.dwSize.Y);
        DWORD done = 0;
        FillConsoleOutputCharacterW(screen_, L' ', cells_, {0, 0}, &done);
        SetConsoleCursorPosition(screen_, {0, 0});
        FlushConsoleInputBuffer(keyboard_);
        ready_ = true;
    }
    ~TestConsole() {
        if (typing_ != nullptr) {
            CloseHandle(typing_);
        }
        if (process_ != nullptr) {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 5000);
            CloseHandle(process_);
        }
        if (screen_ != INVALID_HANDLE_VALUE) {
            CloseHandle(screen_);
        }
        if (keyboard_ != INVALID_HANDLE_VALUE) {
            CloseHandle(keyboard_);
        }
    }
    TestConsole(const TestConsole&) = delete;
    TestConsole& operator=(const TestConsole&) = delete;

    bool ready() const { return ready_; }

    // Gives every cell these attributes, and text written from now on too (`color 1e` gives
    // 0x1e, yellow on blue).
    void paint(WORD attributes) {
        DWORD done = 0;
        FillConsoleOutputAttribute(screen_, attributes, cells_, {0, 0}, &done);
        SetConsoleTextAttribute(screen_, attributes);
    }
    HANDLE screen() const { return screen_; }
    HANDLE keyboard() const { return keyboard_; }

    // Types text at the keyboard, a key press and release for each UTF-16 unit; "\r" is the
    // Enter key.
    void type(std::wstring_view text) {
        std::vector<INPUT_RECORD> keys;
        for (const wchar_t unit : text) {
            for (const bool down : {true, false}) {
                INPUT_RECORD key{};
                key.EventType = KEY_EVENT;
                key.Event.KeyEvent.bKeyDown = down;
                key.Event.KeyEvent.wRepeatCount = 1;
                key.Event.KeyEvent.wVirtualKeyCode = unit == L'\r' ? VK_RETURN : 0;
                key.Event.KeyEvent.uChar.UnicodeChar = unit;
                keys.push_back(key);
            }
        }
        DWORD written = 0;
        WriteConsoleInputW(keyboard_, keys.data(), static_cast<DWORD>(keys.size()), &written);
    }

    // Every character on the screen, row after row, without the spaces that end each row.
    std::wstring screenText() const {
        std::wstring cells(cells_, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen_, cells.data(), cells_, {0, 0}, &read);
        cells.resize(read);
        std::wstring text;
        for (std::size_t row = 0; row * width_ < cells.size(); ++row) {
            std::wstring line = cells.substr(row * width_, width_);
            line.erase(line.find_last_not_of(L' ') + 1);
            text += line + L"\n";
        }
        text.erase(text.find_last_not_of(L'\n') + 1);
        return text;
    }

    // Where vql.exe's standard input comes from: the keyboard, a pipe that is empty and
    // closed, or a pipe that typeOnInput writes to until endInput.
    enum class Input { Keyboard, EmptyPipe, Pipe };

    // Starts vql.exe (beside this test program) with arguments, its standard output and
    // error on this console's screen and its standard input the keyboard, or a pipe that is
    // empty and closed.
    bool startVql(const std::wstring& arguments, bool fromKeyboard) {
        return startVql(arguments, fromKeyboard ? Input::Keyboard : Input::EmptyPipe);
    }

    // Starts vql.exe so, its standard input from input, with the environment variables named
    // in without left out of its environment.
    bool startVql(const std::wstring& arguments, Input input,
                  const std::vector<std::wstring>& without = {}) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE reading = keyboard_;
        const bool fromKeyboard = input == Input::Keyboard;
        if (!fromKeyboard && CreatePipe(&reading, &typing_, &inherited, 0) == 0) {
            return false;
        }
        if (input == Input::EmptyPipe) {
            CloseHandle(typing_);
            typing_ = nullptr;
        } else if (typing_ != nullptr) {
            SetHandleInformation(typing_, HANDLE_FLAG_INHERIT, 0);
        }
        std::wstring environment;
        const LPWCH strings = GetEnvironmentStringsW();
        for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
            const std::wstring_view name(entry, std::wstring_view(entry).find(L'='));
            if (std::none_of(without.begin(), without.end(), [name](const std::wstring& each) {
                    return _wcsnicmp(each.c_str(), name.data(), name.size()) == 0 &&
                           each.size() == name.size();
                })) {
                environment.append(entry).push_back(L'\0');
            }
        }
        FreeEnvironmentStringsW(strings);
        environment.push_back(L'\0');
        wchar_t self[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring program(self, length);
        program.replace(program.find_last_of(L'\\') + 1, std::wstring::npos, L"vql.exe");
        std::wstring commandLine = L"\"" + program + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = reading;
        startup.hStdOutput = screen_;
        startup.hStdError = screen_;
        PROCESS_INFORMATION started{};
        const BOOL made = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                                         TRUE, CREATE_UNICODE_ENVIRONMENT, environment.data(),
                                         nullptr, &startup, &started);
        if (!fromKeyboard) {
            CloseHandle(reading);
        }
        if (made == 0) {
            return false;
        }
        CloseHandle(started.hThread);
        process_ = started.hProcess;
        return true;
    }

    // Writes bytes to vql.exe's standard input, with Input::Pipe.
    void typeOnInput(std::string_view bytes) {
        DWORD written = 0;
        WriteFile(typing_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }

    // Ends vql.exe's standard input, with Input::Pipe.
    void endInput() {
        CloseHandle(typing_);
        typing_ = nullptr;
    }

    // vql's exit status once it has ended, within 30 seconds; -1 if it had to be ended.
    long long waitForVql() {
        long long status = -1;
        if (WaitForSingleObject(process_, 30000) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process_, &code);
            status = code;
        } else {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 5000);
        }
        CloseHandle(process_);
        process_ = nullptr;
        return status;
    }

    // startVql and waitForVql; -1 also when it could not start.
    long long runVql(const std::wstring& arguments, bool fromKeyboard) {
        return startVql(arguments, fromKeyboard) ? waitForVql() : -1;
    }

    // Ctrl-C typed at the keyboard.
    void pressCtrlC() {
        INPUT_RECORD press[2]{};
        for (int i = 0; i < 2; ++i) {
            press[i].EventType = KEY_EVENT;
            press[i].Event.KeyEvent.bKeyDown = i == 0;
            press[i].Event.KeyEvent.wRepeatCount = 1;
            press[i].Event.KeyEvent.wVirtualKeyCode = 'C';
            press[i].Event.KeyEvent.uChar.UnicodeChar = L'\x03';
            press[i].Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
        }
        DWORD written = 0;
        WriteConsoleInputW(keyboard_, press, 2, &written);
    }

    // Waits, up to 30 seconds, until text is on the screen, times times.
    bool waitForText(std::wstring_view text, int times = 1) const {
        for (int i = 0; i < 300; ++i) {
            const std::wstring shown = screenText();
            int found = 0;
            for (std::size_t at = shown.find(text); at != std::wstring::npos;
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

    // The attributes of every cell that holds a character other than a space, in the order
    // they show on the screen, each once.
    std::vector<WORD> attributesOfText() const {
        std::wstring cells(cells_, L' ');
        std::vector<WORD> attributes(cells_);
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen_, cells.data(), cells_, {0, 0}, &read);
        ReadConsoleOutputAttribute(screen_, attributes.data(), read, {0, 0}, &read);
        std::vector<WORD> seen;
        for (std::size_t i = 0; i < read; ++i) {
            if (cells[i] != L' ' &&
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
    HANDLE keyboard_ = INVALID_HANDLE_VALUE;
    HANDLE process_ = nullptr;
    HANDLE typing_ = nullptr;
    DWORD width_ = 1;
    DWORD cells_ = 0;
};
