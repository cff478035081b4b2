#include "console/streams_windows.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "console/signals_windows.h"
#include "testing/windows_console.h"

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
    // UTF-8, bytes that are none, and line ends of both kinds, as they are.
    const std::string bytes =
        "a\nb\r\n\x1a caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8e\xb2 \xe9\xff\xc3\n";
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
        EXPECT_NE(what.back(), ' ') << what;
        EXPECT_EQ(what.find_first_of("\r\n"), std::string::npos) << what;
    }
}

// Every message the system has is one line of UTF-8 without the full stop.
TEST(SystemMessage, OneLineWithoutTheFullStopForEveryError) {
    for (DWORD error = 0; error < 16000; ++error) {
        const std::string message = systemMessage(error);
        SCOPED_TRACE(std::to_string(error) + ": " + message);
        ASSERT_FALSE(message.empty());
        EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos);
        EXPECT_NE(message.back(), '.');
        EXPECT_NE(message.back(), ' ');
    }
    EXPECT_EQ(systemMessage(0x2fffffff), "error 805306367");
}

// Messages of more than one line, as Windows has some (wine has none), and the line ends
// FormatMessage leaves in any of them.
TEST(MessageLine, EveryLineBreakIsOneSpaceAndTheEndIsCut) {
    const std::pair<const wchar_t*, std::string> cases[] = {
        {L"Access is denied.\r\n", "Access is denied"},
        {L"There is not enough space on the disk.\r", "There is not enough space on the disk"},
        {L"The first line.\r\nThe second line.\r\n", "The first line. The second line"},
        {L"One\rtwo\nthree\r\n\r\nfour", "One two three four"},
        {L"\r\nAfter a break", "After a break"},
        {L"Der Datentr\u00e4ger ist voll. \r\n", "Der Datentr\xc3\xa4ger ist voll"},
        {L"\u30c7\u30a3\u30b9\u30af", "\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf"},
        {L"...\r\n", ""},
        {L"", ""},
    };
    for (const auto& [text, line] : cases) {
        EXPECT_EQ(messageLine(text), line);
    }
}

// What a console is given for the bytes of the output: each UTF-8 character as itself, a byte
// that is not UTF-8 in the console's code page, and an incomplete sequence at the end left.
TEST(ConsoleText, Utf8AsItselfOtherBytesInTheCodePageAndAnUnfinishedEndLeft) {
    struct Case {
        const char* name;
        std::string bytes;
        UINT codePage;
        std::wstring units;
        std::size_t taken;
    };
    const Case cases[] = {
        {"ASCII", "vql\r\n", 1252, L"vql\r\n", 5},
        {"two bytes", "caf\xc3\xa9", 1252, L"caf\u00e9", 5},
        {"three bytes", "\xe6\x97\xa5\xe6\x9c\xac", 1252, L"\u65e5\u672c", 6},
        {"four bytes: a surrogate pair", "\xf0\x9f\x8e\xb2!", 1252, L"\xd83c\xdfb2!", 5},
        {"the largest character", "\xf4\x8f\xbf\xbf", 1252, L"\xdbff\xdfff", 4},
        {"the smallest of each length", std::string("\x00\xc2\x80\xe0\xa0\x80\xf0\x90\x80\x80", 10),
         1252, std::wstring(L"\0\u0080\u0800\xd800\xdc00", 5), 10},
        {"one past the largest", "\xf4\x90\x80\x80", 1252, L"\u00f4\u0090\u20ac\u20ac", 4},
        {"overlong", "\xc0\xaf\xe0\x9f\xbf", 1252, L"\u00c0\u00af\u00e0\u0178\u00bf", 5},
        {"an encoded surrogate", "\xed\xa0\x80", 1252, L"\u00ed\u00a0\u20ac", 3},
        {"Latin-1 in 1252", "caf\xe9 \xff", 1252, L"caf\u00e9 \u00ff", 6},
        {"the same byte in 850", "caf\x82", 850, L"caf\u00e9", 4},
        {"a lone continuation", "\x80x", 1252, L"\u20acx", 2},
        {"half of a two-byte character", "\x81x", 932, L"\xfffdx", 2},
        {"a lead cut short", "\xe6\x97x", 1252, L"\u00e6\u2014x", 3},
        {"an unfinished end of two", "ab\xe6\x97", 1252, L"ab", 2},
        {"an unfinished end of three", "\xf0\x9f\x8e", 1252, L"", 0},
        {"an unfinished end of one", "a\xc3", 1252, L"a", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<wchar_t> units(c.bytes.size() + 2, L'#');
        const ConsoleText text = consoleText(c.bytes, c.codePage, units);
        EXPECT_EQ(text.bytesTaken, c.taken);
        ASSERT_LE(text.unitsMade, units.size());
        EXPECT_EQ(std::wstring(units.data(), text.unitsMade), c.units);
    }
}

// The text of the tests on a console: names in several scripts, an emoji among them.
const std::string names =
    "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xc4\xb0stanbul \xf0\x9f\x8e\xb2";
const std::wstring wideNames = L"caf\u00e9 \u65e5\u672c\u8a9e \u0130stanbul \U0001f3b2";

// Whatever the console's code page, it shows the characters of the UTF-8 text, even when a
// write ends inside one.
TEST(WindowsConsoleText, OutputShowsTheCharactersOfTheUtf8) {
    TestConsole console;
    if (!console.ready()) {
        GTEST_SKIP() << "no console here (WineConsole.Text runs this in a terminal)";
    }
    HandleOutput output(console.screen());
    const std::string line = names + " \xe9!\n";
    for (const char byte : line) {
        output.write(&byte, 1);
    }
    output.write(line.data(), line.size());
    // The byte that is no UTF-8 is shown as the console's code page has it.
    wchar_t legacy = 0;
    MultiByteToWideChar(GetConsoleOutputCP(), 0, "\xe9", 1, &legacy, 1);
    const std::wstring shown = wideNames + L" " + legacy + L"!";
    EXPECT_EQ(console.screenText(), shown + L"\n" + shown);

    // A write is converted 4096 bytes at a time: a character just before that, across it
    // and just after it.
    for (const std::size_t before : {4093, 4094, 4095, 4096}) {
        TestConsole again;
        HandleOutput chunked(again.screen());
        const std::string text = std::string(before, 'a') + "\xe6\x97\xa5" + "b";
        chunked.write(text.data(), text.size());
        std::wstring screen = again.screenText();
        std::erase(screen, L'\n');
        EXPECT_EQ(screen, std::wstring(before, L'a') + L"\u65e5" + L"b") << before;
    }
}

// What is typed at a console comes in as UTF-8, and Ctrl-Z ends it.
TEST(WindowsConsoleText, InputIsWhatWasTypedInUtf8UntilCtrlZ) {
    TestConsole console;
    if (!console.ready()) {
        GTEST_SKIP() << "no console here (WineConsole.Text runs this in a terminal)";
    }
    for (const auto& [typed, delivered] :
         {std::pair<std::wstring, std::string>{wideNames + L"\r\x1a\r", names + "\r\n"},
          {L"5\r\x1a\r", "5\r\n"},
          // One read takes 4096 UTF-16 units: an emoji ends the first, straddles the two
          // or starts the second.
          {std::wstring(4094, L'a') + L"\U0001f3b2\r\x1a\r",
           std::string(4094, 'a') + "\xf0\x9f\x8e\xb2\r\n"},
          {std::wstring(4095, L'a') + L"\U0001f3b2\r\x1a\r",
           std::string(4095, 'a') + "\xf0\x9f\x8e\xb2\r\n"},
          {std::wstring(4096, L'a') + L"\U0001f3b2\r\x1a\r",
           std::string(4096, 'a') + "\xf0\x9f\x8e\xb2\r\n"},
          // The first and last characters of surrogate pairs, across the two reads and
          // ending the first.
          {std::wstring(4095, L'a') + L"\U00010000\r\x1a\r",
           std::string(4095, 'a') + "\xf0\x90\x80\x80\r\n"},
          {std::wstring(4095, L'a') + L"\U0010ffff\r\x1a\r",
           std::string(4095, 'a') + "\xf4\x8f\xbf\xbf\r\n"},
          {std::wstring(4094, L'a') + L"\U00010000\r\x1a\r",
           std::string(4094, 'a') + "\xf0\x90\x80\x80\r\n"},
          {L"ab\x1a\rcd\r", "ab"},
          {L"\x1a\r7\r", ""}}) {
        FlushConsoleInputBuffer(console.keyboard());
        console.type(typed);
        HandleInput input(console.keyboard(), true);
        std::string text;
        // Two bytes at a time: a character's bytes come over more than one read.
        char buffer[2];
        for (std::ptrdiff_t got; (got = input.read(buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
            if (text.size() > 10000) {
                break;
            }
        }
        EXPECT_EQ(text, delivered);
    }

    // A line comes whole, its line end too, without waiting for the next one.
    FlushConsoleInputBuffer(console.keyboard());
    console.type(L"5\r");
    HandleInput input(console.keyboard(), true);
    char buffer[64];
    const std::ptrdiff_t got = input.read(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<std::ptrdiff_t>(got, 0))),
              "5\r\n");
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
