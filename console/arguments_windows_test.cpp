#include "console/arguments_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/windows_console.h"

namespace {

struct Case {
    std::vector<const wchar_t*> wide;
    std::vector<std::string> utf8;
};

// Every script arrives as itself, fullwidth forms included (the ANSI code page made "３" a
// "3" and "ｒｏｌｌ" the command roll), and "/?" means --help where it is all there is or follows
// the first argument, before a "--".
TEST(Utf8Arguments, EveryCharacterArrivesAsItselfAndALoneSlashQuestionMarkIsHelp) {
    const Case cases[] = {
        {{L"pick", L"caf\u00e9", L"\u65e5\u672c\u8a9e", L"\u0130stanbul"},
         {"pick", "caf\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xc4\xb0stanbul"}},
        // An emoji is a surrogate pair in UTF-16 and four bytes in UTF-8.
        {{L"\U0001f3b2"}, {"\xf0\x9f\x8e\xb2"}},
        {{L"coin", L"\uff13"}, {"coin", "\xef\xbc\x93"}},
        {{L"\uff52\uff4f\uff4c\uff4c"}, {"\xef\xbd\x92\xef\xbd\x8f\xef\xbd\x8c\xef\xbd\x8c"}},
        // Half a surrogate pair is no character: the replacement character stands for it.
        {{L"a\xd83c"
          L"b"},
         {"a\xef\xbf\xbd"
          "b"}},
        {{L""}, {""}},
        {{}, {}},
        {{L"/?"}, {"--help"}},
        {{L"/?", L"coin"}, {"/?", "coin"}},
        {{L"pick", L"/?"}, {"pick", "--help"}},
        {{L"roll", L"2d6", L"/?"}, {"roll", "2d6", "--help"}},
        {{L"pick", L"--", L"/?"}, {"pick", "--", "/?"}},
        {{L"--", L"/?"}, {"--", "/?"}},
        {{L"/?x"}, {"/?x"}},
        {{L"-?"}, {"-?"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8Arguments(c.wide), c.utf8) << c.wide.size() << " arguments";
    }
}

// The lines of text.
std::vector<std::wstring> linesOf(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(L'\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// vql.exe on a console shows the operands as they were given, complains in the same
// characters, and shows what was typed as it was typed.
TEST(VqlOnAWindowsConsole, ShowsEveryCharacterAsItWasGivenOrTyped) {
    TestConsole console;
    if (!console.ready()) {
        GTEST_SKIP() << "no console here (WineConsole.Text runs this in a terminal)";
    }
    const std::vector<std::wstring> names = {L"caf\u00e9", L"\u65e5\u672c\u8a9e", L"\u0130stanbul",
                                             L"\U0001f3b2"};
    EXPECT_EQ(
        console.runVql(L"pick -n 4 caf\u00e9 \u65e5\u672c\u8a9e \u0130stanbul \U0001f3b2", false),
        0);
    std::vector<std::wstring> shown = linesOf(console.screenText());
    std::sort(shown.begin(), shown.end());
    std::vector<std::wstring> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(shown, sorted);

    TestConsole again;
    EXPECT_EQ(again.runVql(L"\uff52\uff4f\uff4c\uff4c", false), 2);
    EXPECT_EQ(again.screenText(),
              L"vql: unknown command '\uff52\uff4f\uff4c\uff4c'\n"
              L"Try 'vql --help' for more information.");

    TestConsole typing;
    typing.type(L"\u65e5\u672c\u8a9e caf\u00e9\r\x1a\r");
    EXPECT_EQ(typing.runVql(L"pick", true), 0);
    // First as the console echoes it, last as vql picks it.
    const std::vector<std::wstring> lines = linesOf(typing.screenText());
    const std::wstring line = L"\u65e5\u672c\u8a9e caf\u00e9";
    EXPECT_EQ(lines.front(), line);
    EXPECT_EQ(lines.back(), line);
}

BOOL WINAPI letControlEventPass(DWORD) {
    return TRUE;
}

// Ctrl-C at the keyboard ends vql as it waits for a line typed there, as it does when it
// waits for a pipe.
TEST(VqlOnAWindowsConsole, CtrlCEndsAReadOfTheKeyboard) {
    TestConsole console;
    if (!console.ready()) {
        GTEST_SKIP() << "no console here (WineConsole.Text runs this in a terminal)";
    }
    // The event goes to every process on the console, this one too, and for good (see
    // VqlInAWindowsConsole in colour_back_ends_windows_test.cpp).
    SetConsoleCtrlHandler(letControlEventPass, TRUE);
    ASSERT_TRUE(console.startVql(L"--no-music", true));
    ASSERT_TRUE(console.waitForText(L"9) Exit")) << testing::PrintToString(console.screenText());
    console.type(L"6\r\u65e5\u672c ");
    ASSERT_TRUE(console.waitForText(L"\u65e5\u672c"));
    console.pressCtrlC();
    EXPECT_EQ(console.waitForVql(), STATUS_CONTROL_C_EXIT);
}

}  // namespace
