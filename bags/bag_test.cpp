/*
 * Exercises bags as files on disk: the names they may have, what saving, loading and removing do
 * to the file, how a refused file is reported, what an interrupted write leaves behind, and that a
 * bag has one holder at a time. The fixture points the global state folder at a temporary tree, so
 * tests open bags by name and inspect the same files directly. A save is a Bag constructed, then
 * prepareSave, then save; the hold lasts until that Bag is destroyed, so the tests keep their Bag
 * objects short-lived.
 */
#include "bags/bag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A state folder of its own for each test (below a folder that does not exist yet, so that
// the bag makes every folder it needs), removed after it.
class Bags : public testing::Test {
  protected:
    // The random number keeps two runs of the same test, side by side, out of each other's
    // folders.
    Bags()
        : top_(fs::temp_directory_path() /
               ("vql-bags-" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(std::random_device()()))),
          state_(top_ / "state" / "vql") {
        useStateFolder(state_);
    }
    // The folder setting and the step hook outlive the fixture, so both are put back here, even
    // after a test that ended early. A hook left in place could throw Stopped out of a later
    // test's save.
    ~Bags() override {
        useStateFolder({});
        setReplaceStepHook(nullptr);
        fs::remove_all(top_);
    }

    // Takes the name with its ending: the bag rota is file("rota.bag").
    fs::path file(const std::string& name) const { return state_ / "bags" / name; }

    // Binary mode keeps line ends untranslated, so the bytes compared are those on disk. A file
    // that cannot be opened reads as an empty string.
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    void write(const std::string& name, const std::string& bytes) const {
        // A test may write a file before any Bag has made the folder; a folder that is already
        // there is no error.
        fs::create_directories(state_ / "bags");
        std::ofstream(file(name), std::ios::binary) << bytes;
    }

    // The hold ends on return, when bag is destroyed, so a caller can open the same bag in its
    // next statement without waiting for itself.
    static void save(const std::string& name, const BagState& state) {
        Bag bag(name);
        bag.prepareSave();
        bag.save(state);
    }

    // Declared before state_, which is built from it: members are initialised in order of
    // declaration, so swapping the two would read top_ before it exists.
    fs::path top_;
    fs::path state_;
};

TEST(BagNames, AreCheckedSoThatEachIsOneFileEverywhere) {
    // An empty problem means that the name is accepted. Near misses stand beside refusals: com0
    // and lpt10 pass, com1 and LPT9 do not. Aux.list shows that neither letter case nor an ending
    // hides a device's name.
    const struct {
        std::string name;
        std::string problem;
    } cases[] = {
        {"class-5b", ""},
        {"Rota_2027.v2", ""},
        {std::string(bagNameLimit, 'x'), ""},
        {"console", ""},
        {"com0", ""},
        {"lpt10", ""},
        {"", "a bag's name is not empty"},
        {std::string(bagNameLimit + 1, 'x'), "a bag's name has at most 64 characters"},
        {"a/b", "a bag's name has only letters, digits, '-', '_' and '.'"},
        {"a\\b", "a bag's name has only letters, digits, '-', '_' and '.'"},
        {"C:x", "a bag's name has only letters, digits, '-', '_' and '.'"},
        {"two words", "a bag's name has only letters, digits, '-', '_' and '.'"},
        {"\xc3\xa9l\xc3\xa8ves", "a bag's name has only letters, digits, '-', '_' and '.'"},
        {"..", "a bag's name does not start with '.' or hold '..'"},
        {".hidden", "a bag's name does not start with '.' or hold '..'"},
        {"a..b", "a bag's name does not start with '.' or hold '..'"},
        {"con", "a bag's name is not a device's on Windows"},
        {"NUL", "a bag's name is not a device's on Windows"},
        {"Aux.list", "a bag's name is not a device's on Windows"},
        {"com1", "a bag's name is not a device's on Windows"},
        {"LPT9", "a bag's name is not a device's on Windows"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bagNameProblem(c.name), c.problem) << c.name;
    }
}

TEST_F(Bags, AFreshBagHasGivenNothingAndWhatIsSavedLoadsBack) {
    // No file exists yet, and that loads as the default state instead of raising a complaint.
    EXPECT_EQ(Bag("rota").load(), BagState{});
    save("rota", {2, {"dishes", "bins"}});
    EXPECT_EQ(Bag("rota").load(), (BagState{2, {"dishes", "bins"}}));
    EXPECT_EQ(Bag("other").load(), BagState{}) << "each bag is its own";
    EXPECT_EQ(read("rota.bag"), encodeBagState({2, {"dishes", "bins"}}));
}

TEST_F(Bags, ABagThatIsNotSavedStaysAsItWas) {
    save("rota", {1, {"a"}});
    {
        Bag bag("rota");
        // Preparing alone must not change what a later load finds, as when something throws
        // between prepareSave and save.
        bag.prepareSave();
    }
    EXPECT_EQ(Bag("rota").load(), (BagState{1, {"a"}}));
}

TEST_F(Bags, EmptyingForgetsTheBagWhateverItsFileHolds) {
    save("rota", {3, {"a"}});
    Bag("rota").remove();
    EXPECT_EQ(Bag("rota").load(), BagState{});
    // Removing must not depend on a readable file, since the complaint about a damaged bag names
    // --empty as the way out.
    write("rota.bag", "garbage");
    Bag("rota").remove();
    EXPECT_EQ(Bag("rota").load(), BagState{});
    // Removing a bag that has no file is no error; an exception here would fail the test.
    Bag("never").remove();
}

TEST_F(Bags, ARefusedFileIsNamedAndLeftAsItIs) {
    const std::string path = displayPath(file("rota.bag"));
    // Only the damaged row ends with the hint about --empty. Its cut at 20 bytes keeps the first
    // two lines, of 8 and 9 bytes, and 3 bytes of the round line.
    const struct {
        std::string bytes;
        std::string complaint;
    } cases[] = {
        {"Alice\n", "bag 'rota': " + path + " is not a bag of vql's; it is left as it is"},
        {"vql bag\nformat 9\n",
         "bag 'rota': " + path +
             " was written by a later vql (format 9; this one reads format 1); it is left as "
             "it is"},
        {encodeBagState({1, {"a"}}).substr(0, 20),
         "bag 'rota': " + path +
             " is damaged: it is cut short; it is left as it is ('vql pick --bag rota --empty' "
             "starts the bag afresh)"},
    };
    for (const auto& c : cases) {
        write("rota.bag", c.bytes);
        try {
            Bag("rota").load();
            ADD_FAILURE() << "accepted " << c.bytes;
        } catch (const BagError& error) {
            EXPECT_EQ(error.what(), c.complaint);
        }
        // A refused load must not repair, shorten or delete the file.
        EXPECT_EQ(read("rota.bag"), c.bytes);
    }
}

// A write stopped after each of its steps, as a program that dies there: the bag holds its
// old state or its new one, and the next run saves as ever.
struct Stopped {
    ReplaceStep step;
};
// The hook is told only which step was reached, so the step to stop at travels through this
// global, set before the hook goes in.
ReplaceStep stopAfter;
// Stopped derives from nothing, so a handler for std::exception along the way cannot take it for
// an ordinary failure.
void stopAt(ReplaceStep step) {
    if (step == stopAfter) {
        throw Stopped{step};
    }
}

TEST_F(Bags, AWriteStoppedAfterAnyStepLeavesTheOldStateOrTheNew) {
    const BagState before{1, {"a"}};
    const BagState after{1, {"a", "b"}};
    for (const ReplaceStep step :
         {ReplaceStep::Created, ReplaceStep::Written, ReplaceStep::FileSynced, ReplaceStep::Closed,
          ReplaceStep::Renamed, ReplaceStep::FolderSynced}) {
        SCOPED_TRACE(static_cast<int>(step));
        // Saved while no hook is set, so each turn starts from the same state, whatever the turn
        // before left.
        save("rota", before);
        stopAfter = step;
        setReplaceStepHook(stopAt);
        try {
            Bag bag("rota");
            bag.prepareSave();
            bag.save(after);
            ADD_FAILURE() << "not stopped";
        } catch (const Stopped&) {
        }
        setReplaceStepHook(nullptr);
        const BagState found = Bag("rota").load();
        EXPECT_TRUE(found == before || found == after);
        // The rename is the moment of change: a stop from Created to Closed must leave the old
        // state, a stop at Renamed or FolderSynced the new one. The comparison needs the
        // enumerators declared in the order of the steps.
        EXPECT_EQ(found == after, step >= ReplaceStep::Renamed);
        // Whatever the stopped write left behind must not get in the way of the next save.
        save("rota", {5, {}});
        EXPECT_EQ(Bag("rota").load(), (BagState{5, {}}));
    }
}

TEST_F(Bags, ASecondHolderWaitsUntilTheFirstLetsGo) {
    std::atomic<bool> secondHasIt{false};
    // Declared outside the block so that it is joined after first has let go. Joining inside would
    // never end, as the thread waits for the bag that first holds.
    std::thread second;
    {
        Bag first("rota");
        second = std::thread([&secondHasIt] {
            Bag again("rota");
            secondHasIt = true;
        });
        // Another bag is not held up by this one.
        Bag("other").load();
        // A thread that is slow to start leaves the flag false, so this wait can miss a fault but
        // cannot report one that is not there.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(secondHasIt) << "two holders of one bag at once";
    }
    second.join();
    EXPECT_TRUE(secondHasIt);
}

TEST_F(Bags, AStateFolderThatIsAFileIsRefused) {
    // Only the parent is made, which leaves the state folder's own path free for a plain file.
    fs::create_directories(state_.parent_path());
    std::ofstream(state_) << "not a folder";
    try {
        // The constructor itself must refuse, before any load or save.
        Bag("rota");
        ADD_FAILURE() << "a file taken for a folder";
    } catch (const BagError& error) {
        // What follows the path is left open, and printed in full on failure.
        EXPECT_TRUE(
            std::string(error.what()).starts_with("bag 'rota': " + displayPath(state_) + ": "))
            << error.what();
    }
}

}  // namespace
