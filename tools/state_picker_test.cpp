/*
 * Runs runStatePicker against scripted input and compares the text it prints, down to the spaces
 * after each name. A new ScriptedDialogue starts with the random source in its start-up state, so
 * its first draw is repeatable; the tests either rely on that draw, keep drawing from one
 * dialogue, or seed the source to force a chosen index.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "testing/scripted_dialogue.h"

namespace {

const std::string header = "\nThis will choose a random state\n\n";

// Index 41 of the table is Virginia, the start-up state's first draw below 50. With "x\n" pending
// only the x is taken, so what is typed there has no effect on the draw.
TEST(StatePicker, NamesVirginiaFirstAndTakesOnePendingCharacter) {
    for (const char* pending : {"\n", "x\n"}) {
        ScriptedDialogue dialogue(pending);
        runStatePicker(dialogue.context);
        EXPECT_EQ(dialogue.text(), header + "Virginia \n\n");
        EXPECT_EQ(dialogue.input.reads, 1) << "one character was pending: no wait";
    }
}

// With no input at all the pick still goes ahead. The normal colour is expected after the last
// line end, although runStatePicker sets it before printing that line end, so the raw output is
// compared after finish().
TEST(StatePicker, StillPicksAtEndOfInput) {
    ScriptedDialogue dialogue("", true);
    runStatePicker(dialogue.context);
    dialogue.console.finish();
    EXPECT_EQ(dialogue.output.text, header + "\x1b[92mVirginia \n\n\x1b[39m");
}

TEST(StatePicker, AllFiftyStatesOccurWithTheirOwnSpacing) {
    std::set<std::string> seen;
    // One line end for each of the 3000 runs, since each run skips one character. Sharing the
    // dialogue lets the generator move on; a new one each time would repeat Virginia.
    ScriptedDialogue dialogue(std::string(3000, '\n'));
    for (int run = 0; run < 3000; ++run) {
        runStatePicker(dialogue.context);
    }
    const std::string& text = dialogue.text();
    // The body moves the position past each header, so the next search starts at the name just
    // read. The name is cut before its line end but keeps its trailing spaces.
    for (std::size_t at = 0; (at = text.find(header, at)) != std::string::npos;) {
        at += header.size();
        seen.insert(text.substr(at, text.find('\n', at) - at));
    }
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_TRUE(seen.count("Wyoming  "));
    EXPECT_TRUE(seen.count("Kentucky   "));
    EXPECT_TRUE(seen.count("Arizona"));
}

// Each state in its place, with its own spacing: a draw forced to every index names the
// state at that index.
TEST(StatePicker, EveryIndexNamesItsState) {
    const char* const states[] = {
        "Alabama ",        "Montana ",     "Alaska ",        "Nebraska ",   "Arizona",
        "Nevada ",         "Arkansas",     "New Hampshire ", "California ", "New Jersey ",
        "Colorado ",       "New Mexico ",  "Connecticut ",   "New York ",   "Delaware ",
        "North Carolina ", "Florida ",     "North Dakota",   "Georgia",     "Ohio ",
        "Hawaii ",         "Oklahoma ",    "Idaho ",         "Oregon ",     "Illinois ",
        "Pennsylvania ",   "Indiana",      "Rhode Island ",  "Iowa ",       "South Carolina",
        "Kansas  ",        "South Dakota", "Kentucky   ",    "Tennessee ",  "Louisiana",
        "Texas ",          "Maine ",       "Utah ",          "Maryland",    "Vermont ",
        "Massachusetts",   "Virginia ",    "Michigan",       "Washington ", "Minnesota",
        "West Virginia",   "Mississippi ", "Wisconsin ",     "Missouri",    "Wyoming  ",
    };
    for (std::size_t index = 0; index < std::size(states); ++index) {
        ScriptedDialogue dialogue("\n");
        // The bound must be the one runStatePicker draws with, 50, as the seed is found for a
        // first draw below that bound.
        dialogue.random.seed(seedForFirstDraw(index, std::size(states)));
        runStatePicker(dialogue.context);
        EXPECT_EQ(dialogue.text(), header + states[index] + "\n\n") << index;
    }
}

}  // namespace
