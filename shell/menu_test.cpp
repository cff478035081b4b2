/*
 * Runs the menu loop and the whole dialogue over scripted input and checks what was printed.
 * MenuRun finishes its run inside the constructor, so a test only inspects the text, the unread
 * input and the hook's positions afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/shell.h"
#include "testing/scripted_dialogue.h"

namespace {

// Spelled out rather than taken from menuText(), so that a change to the printed menu fails here.
const std::string menu =
    "Please select\n1) Create a random number table\n2) Flip a coin\n3) Pick a random number\n"
    "4) Pick a direction\n5) Magic 8 ball\n6) Pick out of a list\n7) Pick a state\n"
    "8) Readme\n9) Exit\n";
const std::string message = "Bad input. Input again: \n";

// Runs the menu over a script, noting how much had been printed each time the hook ran.
struct MenuRun {
    // The menu runs in the body, once both members exist, since the hook uses them through this.
    explicit MenuRun(std::string script) : dialogue(std::move(script)) {
        runMainMenu(dialogue.context, [this] { hookCalls.push_back(dialogue.text().size()); });
    }
    ScriptedDialogue dialogue;
    std::vector<std::size_t> hookCalls;
};

TEST(MainMenu, LeavesOnNineAndOnEveryNumberOutsideTheMenu) {
    for (const std::string& choice : {std::string("9\n"), std::string("0\n"), std::string("-1\n"),
                                      std::string("10\n"), std::string("2147483647\n")}) {
        // The extra "2\n" would start the coin tool if the loop went on.
        MenuRun run(choice + "2\n");
        EXPECT_EQ(run.dialogue.text(), menu) << choice;
        EXPECT_EQ(run.dialogue.input.unread(), "2\n") << "nothing more is read";
    }
}

TEST(MainMenu, BadChoiceIsReportedWithoutRepeatingTheMenu) {
    // "abc" is refused, 2 picks the coin, 0 answers its question and 9 leaves.
    MenuRun run("abc\n2\n0\n9\n");
    EXPECT_EQ(run.dialogue.text(), menu + message +
                                       "Flip the coin how many times?\n\n"
                                       "You got 0 heads\nYou got 0 tails\n\n" +
                                       menu);
}

TEST(MainMenu, PendingNumbersFeedTheNextToolWithoutWaiting) {
    // 7 picks the state; the 3 left on that line answers the second menu, and 1 and 7 are its
    // limits. Virginia and 6 depend on the order of the random draws.
    MenuRun run("7 3\n1\n7\n9\n");
    EXPECT_EQ(run.dialogue.text(), menu + "\nThis will choose a random state\n\nVirginia \n\n" +
                                       menu +
                                       "Random number lower limit?\nRadnom number upper limit?\n"
                                       "\nYour random number is 6\n\n" +
                                       menu);
}

TEST(MainMenu, HookRunsBeforeEveryMenu) {
    MenuRun run("8\n8\n9\n");
    ASSERT_EQ(run.hookCalls.size(), 3u);
    EXPECT_EQ(run.hookCalls[0], 0u);
    const std::string& text = run.dialogue.text();
    // Each recorded size is the offset where the next output begins.
    for (const std::size_t at : run.hookCalls) {
        EXPECT_EQ(text.compare(at, menu.size(), menu), 0) << "the menu follows the hook";
    }
}

TEST(MainMenu, EndOfInputEndsTheDialogueQuietly) {
    struct Case {
        const char* input;
        std::string expected;
    };
    // A tool that reads numbers is left at its open question, so no second menu follows.
    const Case cases[] = {
        {"", menu},
        {"2\n", menu + "Flip the coin how many times?\n"},
        {"3\n1\n", menu + "Random number lower limit?\nRadnom number upper limit?\n"},
        // Tools that read words go back to the menu, whose read then ends it.
        {"5\n", menu +
                    "\nAsk the computer a yes or no question. Talk into your computer microphone "
                    "to \nask question then enter the word go. Enter the word end to go back to "
                    "the menu\n" +
                    menu},
        {"6\nonly", menu +
                        "Enter an object then press enter, when you are done enter the word done\n"
                        "\nonly\n\n" +
                        menu},
    };
    for (const Case& c : cases) {
        MenuRun run(c.input);
        EXPECT_EQ(run.dialogue.text(), c.expected) << c.input;
    }
}

TEST(Dialogue, StartsWithTheBannerInItsOwnColour) {
    ScriptedDialogue dialogue("9\n", true);
    runDialogue(dialogue.context, [] {});
    // Sends what the console still holds, so that output.text is complete.
    dialogue.console.finish();
    const std::string& text = dialogue.output.text;
    ASSERT_EQ(text.rfind("\x1b[35m", 0), 0u);
    // The first empty line ends the banner; the 5 skips the colour sequence.
    const std::size_t bannerEnd = text.find("\n\n") + 2;
    const std::string banner = text.substr(5, bannerEnd - 5);
    // Eleven rows of 45 characters and a newline, then the empty line: 507.
    EXPECT_EQ(banner.size(), 11 * 46 + 1u);
    for (std::size_t line = 0; line < 11; ++line) {
        const std::string row = banner.substr(line * 46, 46);
        EXPECT_EQ(row.back(), '\n');
        // Index 45 is the newline, so the row holds drawing characters alone.
        EXPECT_EQ(row.find_first_not_of(" |/\\-_"), 45u) << row;
    }
    EXPECT_EQ(text.substr(bannerEnd), "\x1b[39m" + menu);
}

}  // namespace
