/*
 * Runs pick --bag inside the test process, through ScriptedDialogue, with the bags in a temporary
 * folder made for each test. What is drawn is compared with Model, which works out the same draws
 * from the same seed with ReferenceStream and carries its round and given entries from run to run,
 * as the bag's file does. The fixture turns a CommandError into an Outcome, so a refusal can be
 * compared like any other result. Several tests also read the bag's bytes or write them back, to
 * return it to an earlier state, to damage it or to show that nothing changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bags/bag.h"
#include "testing/reference_stream.h"
#include "testing/scripted_dialogue.h"

namespace {

namespace fs = std::filesystem;

// What pick --bag draws, computed plainly from the manual's words: the entries, the first of
// each text, without those the round has given; a new round when none is left; the rest of
// the count, past the entries left, from a new round of the others.
struct Model {
    std::uint64_t round = 1;
    std::vector<std::string> given;

    // Shuffles only as far as needed: place i is swapped with one of the places from i to the end,
    // so 2 wanted of 5 takes one draw among 5 and one among 4. Wanting more than there are takes
    // them all. The number and the bounds of the draws are part of what is compared, since any
    // extra draw would shift those after it.
    static std::vector<std::string> shuffled(ReferenceStream& stream,
                                             std::vector<std::string> slots, std::size_t wanted) {
        const std::size_t taken = std::min(wanted, slots.size());
        for (std::size_t i = 0; i < taken; ++i) {
            std::swap(slots[i], slots[i + stream.draw(slots.size() - i)]);
        }
        slots.resize(taken);
        return slots;
    }

    std::string pick(std::uint64_t seed, const std::vector<std::string>& list, std::size_t m) {
        std::vector<std::string> entries;
        for (const std::string& entry : list) {
            if (std::find(entries.begin(), entries.end(), entry) == entries.end()) {
                entries.push_back(entry);
            }
        }
        const auto isIn = [](const std::vector<std::string>& among, const std::string& entry) {
            return std::find(among.begin(), among.end(), entry) != among.end();
        };
        // An entry missing from this list is forgotten, and would count as new if it came back.
        // This must come before the entries left are worked out. When every given entry is gone,
        // all of the list is left and the round keeps its number.
        std::erase_if(given, [&](const std::string& entry) { return !isIn(entries, entry); });
        std::vector<std::string> left;
        for (const std::string& entry : entries) {
            if (!isIn(given, entry)) {
                left.push_back(entry);
            }
        }
        if (left.empty()) {
            ++round;
            given.clear();
            left = entries;
        }
        // One stream serves both shuffles, so the second goes on where the first stopped; a new
        // one from the same seed would repeat its numbers.
        ReferenceStream stream(seed);
        std::vector<std::string> out = shuffled(stream, left, m);
        given.insert(given.end(), out.begin(), out.end());
        // True when the round ran out within this run and there are entries that this run has not
        // printed. With 5 entries, 1 left and 9 wanted, the first shuffle gives 1 and this part
        // the other 4, so 5 are printed and none twice.
        if (m > out.size() && entries.size() > out.size()) {
            ++round;
            std::vector<std::string> rest;
            for (const std::string& entry : entries) {
                if (!isIn(out, entry)) {
                    rest.push_back(entry);
                }
            }
            // Replaces the list instead of adding to it: entries that ended the old round were not
            // given in the new one and can still come in it. In the example above, that one entry
            // is all that round has left.
            given = shuffled(stream, rest, m - out.size());
            out.insert(out.end(), given.begin(), given.end());
        }
        std::string printed;
        for (const std::string& entry : out) {
            printed += entry + "\n";
        }
        return printed;
    }
};

// A run that succeeds leaves complaint empty and status 0. The output is kept after a failure too,
// so tests can check that nothing was printed.
struct Outcome {
    std::string out;
    std::string complaint;
    int status = 0;
};

class PickBag : public testing::Test {
  protected:
    // The test's name and a random number keep apart tests that run at the same time. The folder
    // for bags must be set before the first pick.
    PickBag()
        : top_(fs::temp_directory_path() /
               ("vql-pick-bag-" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(std::random_device()()))) {
        fs::create_directories(top_);
        useStateFolder(top_ / "vql");
    }
    ~PickBag() override {
        useStateFolder({});
        fs::remove_all(top_);
    }

    Outcome pick(std::vector<std::string> words, std::uint64_t seed = 0,
                 const std::string& input = "") {
        words.insert(words.begin(), "pick");
        // A new dialogue for each call makes it like a separate run of the program: what passes
        // from one to the next is in the bag's file.
        ScriptedDialogue dialogue(input);
        // Sets the generator directly from the seed, which ReferenceStream(seed) has to match draw
        // by draw.
        dialogue.fair = FairRandom(FairRandom::keyFromSeed(seed));
        Outcome outcome;
        try {
            dialogue.runCommand(words);
        } catch (const CommandError& error) {
            outcome.complaint = error.what();
            outcome.status = error.status;
        }
        outcome.out = dialogue.text();
        return outcome;
    }

    fs::path bagFile(const std::string& name) const {
        return top_ / "vql" / "bags" / (name + ".bag");
    }

    // A file that does not exist gives an empty string, not an error.
    std::string bagBytes(const std::string& name) const {
        std::ifstream in(bagFile(name), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // Replaces the whole file, but does not make its folder: a pick must have run before, or the
    // test must create it. The stream is closed at the end of the statement, so the next pick
    // reads all the bytes.
    void setBagBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(bagFile(name), std::ios::binary) << bytes;
    }

    BagState stateOf(const std::string& name) const { return decodeBagState(bagBytes(name)); }

    fs::path top_;
};

std::vector<std::string> words(std::vector<std::string> start,
                               const std::vector<std::string>& more) {
    start.insert(start.end(), more.begin(), more.end());
    return start;
}

TEST_F(PickBag, RunAfterRunDrawsWhatTheManualSays) {
    const std::vector<std::string> five = {"a", "b", "c", "d", "e"};
    const struct {
        std::uint64_t seed;
        std::size_t count;
        std::vector<std::string> entries;
    } runs[] = {
        {1, 1, five},
        {2, 2, five},
        {3, 1, five},
        {4, 1, five},                                 // the last one left
        {5, 1, five},                                 // every one given: a new round
        {6, 3, {"a", "b", "a", "c", "d", "e", "b"}},  // the same text twice is one entry
        {7, 2, {"a", "b", "c", "d", "e", "f"}},       // f joins the round
        {8, 4, {"b", "c", "d", "e", "f"}},            // a is forgotten; the round ends within
        {9, 9, five},                                 // more than there are: each once
        {10, 0, five},                                // nothing drawn, nothing changed
        {11, 2, {"x", "y", "z"}},                     // every entry given before is gone
    };
    // One model lasts through all the runs, just as the one bag does, so each row depends on those
    // above it and their order cannot be changed freely.
    Model model;
    for (const auto& run : runs) {
        SCOPED_TRACE("seed " + std::to_string(run.seed));
        const std::string expected = model.pick(run.seed, run.entries, run.count);
        const Outcome outcome =
            pick(words({"--bag", "rota", "-n", std::to_string(run.count)}, run.entries), run.seed);
        ASSERT_EQ(outcome.complaint, "");
        EXPECT_EQ(outcome.out, expected);
        if (run.count > 0) {
            // Checks the record as well as the output; a wrong record would otherwise show only in
            // some later draw.
            EXPECT_EQ(stateOf("rota"), (BagState{model.round, model.given}));
        }
    }
}

TEST_F(PickBag, EachEntryComesOnceARoundAndEveryRoundGivesThemAll) {
    std::vector<std::string> entries;
    for (int i = 1; i <= 20; ++i) {
        entries.push_back("student" + std::to_string(i));
    }
    std::string input;
    for (const std::string& entry : entries) {
        input += entry + "\n";
    }
    // 3 and 7 do not divide 20, so their rounds end in the middle of a run, while 1 and 20 end
    // them exactly with a run.
    for (const std::size_t count : {1u, 3u, 7u, 20u}) {
        // Every count has to start at the beginning of a round, or the slices of 20 below would
        // not match the rounds: with 7, nine runs give 63 entries and stop 3 into the fourth
        // round.
        ASSERT_EQ(pick({"--bag", "class", "--empty"}).complaint, "");
        std::vector<std::string> given;
        for (std::uint64_t seed = 0; given.size() < 60; ++seed) {
            const Outcome outcome =
                pick({"--bag", "class", "-n", std::to_string(count)}, seed, input);
            ASSERT_EQ(outcome.complaint, "");
            std::istringstream lines(outcome.out);
            for (std::string line; std::getline(lines, line);) {
                given.push_back(line);
            }
        }
        for (std::size_t round = 0; round < 3; ++round) {
            // Twenty lines in a row must make the full set of 20; a single repeat would leave at
            // most 19 in it.
            const std::set<std::string> once(given.begin() + 20 * round,
                                             given.begin() + 20 * (round + 1));
            EXPECT_EQ(once, std::set<std::string>(entries.begin(), entries.end()))
                << "round " << round + 1 << " with -n " << count;
        }
    }
}

TEST_F(PickBag, TheSameSeedOnTheSameBagGivesTheSameEntries) {
    const std::vector<std::string> entries = {"a", "b", "c", "d", "e", "f", "g"};
    ASSERT_EQ(pick(words({"--bag", "b", "-n", "3"}, entries), 1).complaint, "");
    const std::string state = bagBytes("b");
    const Outcome first = pick(words({"--bag", "b", "-n", "2"}, entries), 42);
    const std::string after = bagBytes("b");
    // Writing the saved bytes back returns the bag to the moment before the first draw. Equal
    // bytes afterwards show that the record, too, depends on the seed and not on when the run was
    // made.
    setBagBytes("b", state);
    const Outcome again = pick(words({"--bag", "b", "-n", "2"}, entries), 42);
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(bagBytes("b"), after);
    setBagBytes("b", state);
    EXPECT_NE(pick(words({"--bag", "b", "-n", "2"}, entries), 43).out, first.out)
        << "another seed, other entries (for these two seeds)";
}

TEST_F(PickBag, LeftListsWhatTheRoundHasNotGivenAndChangesNothing) {
    const std::vector<std::string> entries = {"a", "b", "c", "d"};
    EXPECT_EQ(pick(words({"--bag", "b", "--left"}, entries)).out, "a\nb\nc\nd\n")
        << "a bag that gave nothing yet";
    const Outcome drawn = pick(words({"--bag", "b", "-n", "2"}, entries), 3);
    const std::string state = bagBytes("b");
    std::string left;
    // The expected list is built in the order given to --left below, with e, which the bag has not
    // met. Searching the output for the entry and its line end is enough for single letters; a
    // longer entry could also match the end of another.
    for (const char* entry : {"e", "a", "b", "c", "d"}) {
        if (drawn.out.find(std::string(entry) + "\n") == std::string::npos) {
            left += std::string(entry) + "\n";
        }
    }
    EXPECT_EQ(pick(words({"--bag", "b", "--left"}, {"e", "a", "b", "c", "d", "a"})).out, left)
        << "in the order read, a new entry too";
    EXPECT_EQ(bagBytes("b"), state);
    // Takes the other two of the four, so the round has nothing left, and --left prints nothing
    // instead of starting a new one.
    pick(words({"--bag", "b", "-n", "2"}, entries), 4);
    EXPECT_EQ(pick(words({"--bag", "b", "--left"}, entries)).out, "") << "all given";
    // The length 6 is given because the text holds zero bytes, at which a plain literal would end.
    // The entries are "x\ny" and "z"; neither was given before, so both are left.
    EXPECT_EQ(
        pick(words({"--bag", "b", "--left", "-z", "-f", "-"}, {}), 0, std::string("x\ny\0z\0", 6))
            .out,
        std::string("x\ny\0z\0", 6))
        << "an entry with a line end inside, with -z";
}

TEST_F(PickBag, EmptyingStartsTheBagAfresh) {
    const std::vector<std::string> entries = {"a", "b", "c"};
    pick(words({"--bag", "b", "-n", "2"}, entries), 5);
    EXPECT_EQ(pick({"--bag", "b", "--empty"}).out, "");
    EXPECT_FALSE(fs::exists(bagFile("b")));
    // A new Model stands at round 1 with nothing given, so equal output means that the emptied bag
    // draws like one never used.
    EXPECT_EQ(pick(words({"--bag", "b", "-n", "3"}, entries), 9).out, Model().pick(9, entries, 3));
    setBagBytes("b", "damaged");
    EXPECT_EQ(pick({"--bag", "b", "--empty"}).complaint, "") << "a damaged bag can be emptied";
    EXPECT_EQ(pick({"--bag", "never-used", "--empty"}).complaint, "");
}

TEST_F(PickBag, EntriesWithAnyBytesAreKnownByTheirText) {
    // The literal is split after each \0 because the digit 3 right behind it would be read as part
    // of the escape. The 20 bytes are 8, 4 and 8: two different entries, the first of them twice.
    const std::string input(
        "one\ntwo\0"
        "3:x\0"
        "one\ntwo\0",
        20);
    const Outcome first = pick({"--bag", "z", "-z", "-n", "1"}, 2, input);
    const Outcome second = pick({"--bag", "z", "-z", "-n", "1"}, 2, input);
    // Compared as sets because the order depends on the draw. Two runs of one entry must give both
    // texts, so the repeated one counts once and its line end does not split it.
    EXPECT_EQ(std::set<std::string>({first.out, second.out}),
              std::set<std::string>({std::string("one\ntwo\0", 8), std::string("3:x\0", 4)}));
}

TEST_F(PickBag, OutputGoesToTheFileAndTheBagRecordsIt) {
    const fs::path results = top_ / "results.txt";
    const std::vector<std::string> entries = {"a", "b", "c"};
    const Outcome outcome =
        pick(words({"--bag", "b", "-n", "2", "-o", results.string()}, entries), 3);
    // With -o the results are in the file alone, yet the two entries count as given.
    EXPECT_EQ(outcome.out, "");
    std::ifstream in(results, std::ios::binary);
    std::ostringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), Model().pick(3, entries, 2));
    EXPECT_EQ(stateOf("b").given.size(), 2u);
}

TEST_F(PickBag, RefusesWhatMakesNoSenseBeforeTouchingAnyBag) {
    const struct {
        std::vector<std::string> words;
        std::string complaint;
        int status;
    } cases[] = {
        {{"--left", "a"}, "--left needs --bag", exitUsage},
        {{"--empty"}, "--empty needs --bag", exitUsage},
        {{"--bag", "b", "-r", "a"}, "--bag takes no --repeat", exitUsage},
        {{"--bag", "b", "-w", "1 a"}, "--bag takes no --weighted", exitUsage},
        {{"--bag", "b", "-i", "1-5"}, "--bag takes no --input-range", exitUsage},
        {{"--bag", "b", "--left", "--empty"}, "--left takes no --empty", exitUsage},
        {{"--bag", "b", "--left", "-n", "2", "a"}, "--left takes no --count", exitUsage},
        {{"--bag", "b", "--empty", "-n", "2"}, "--empty takes no --count", exitUsage},
        {{"--bag", "b", "--empty", "a"}, "extra operand 'a'", exitUsage},
        {{"--bag", "b", "--empty", "-f", "x"}, "--empty takes no --file", exitUsage},
        {{"--bag", "b", "--empty", "-o", "x"}, "--empty takes no --output", exitUsage},
        {{"--bag", "b", "--empty", "-z"}, "--empty takes no --zero-terminated", exitUsage},
        {{"--bag", "", "a"}, "invalid bag name '': a bag's name is not empty", exitUsage},
        {{"--bag", "../b", "a"},
         "invalid bag name '../b': a bag's name has only letters, digits, '-', '_' and '.'",
         exitUsage},
        {{"--bag", "..", "a"},
         "invalid bag name '..': a bag's name does not start with '.' or hold '..'",
         exitUsage},
        {{"--bag", std::string(65, 'n'), "a"},
         "invalid bag name '" + std::string(65, 'n') + "': a bag's name has at most 64 characters",
         exitUsage},
        {{"--bag", "b"}, "nothing to pick from", exitFailure},
    };
    // All rows share one folder, so the check that bag b does not exist covers the rows before as
    // well. The last row is a proper command line with no entries on standard input, hence
    // exitFailure instead of exitUsage.
    for (const auto& c : cases) {
        const Outcome outcome = pick(c.words);
        EXPECT_EQ(outcome.complaint, c.complaint) << testing::PrintToString(c.words);
        EXPECT_EQ(outcome.status, c.status) << testing::PrintToString(c.words);
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(fs::exists(bagFile("b"))) << testing::PrintToString(c.words);
    }
    EXPECT_EQ(pick({"--bag", std::string(64, 'n'), "a"}).out, "a\n") << "64 is allowed";
}

TEST_F(PickBag, ARefusedBagIsLeftAsItIsAndNothingIsDrawn) {
    // No pick has run yet to make the folder, and setBagBytes does not.
    fs::create_directories(bagFile("b").parent_path());
    // Three kinds of refused file: some other text, a bag's first line with a different format
    // line, and a real bag cut off after 30 bytes. Both drawing and --left must refuse each.
    for (const std::string& bytes :
         {std::string("my shopping list\n"), std::string("vql bag\nformat 2\n"),
          encodeBagState({1, {"a"}}).substr(0, 30)}) {
        setBagBytes("b", bytes);
        for (const std::vector<std::string>& asked :
             {std::vector<std::string>{"--bag", "b", "a", "b"},
              std::vector<std::string>{"--bag", "b", "--left", "a", "b"}}) {
            const Outcome outcome = pick(asked);
            EXPECT_EQ(outcome.status, exitFailure) << bytes;
            // Only the beginning is compared, since the reason after the path may differ between
            // the three.
            EXPECT_TRUE(outcome.complaint.starts_with("bag 'b': " + displayPath(bagFile("b"))))
                << outcome.complaint;
            EXPECT_EQ(outcome.out, "");
            EXPECT_EQ(bagBytes("b"), bytes);
        }
    }
}

}  // namespace
