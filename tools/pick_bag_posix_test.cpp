// End-to-end tests of pick --bag: the built vql, many at once, killed, on folders it cannot
// write or cannot find.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bags/bag.h"
#include "testing/test_process.h"

namespace {

namespace fs = std::filesystem;

// An empty text gives no lines, and a final line end adds no empty line after it: "a\nb\n" gives
// two. So the size can be compared directly with the number of entries printed.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A state folder of the test's own, given to vql as XDG_STATE_HOME.
class PickBagRuns : public testing::Test {
  protected:
    PickBagRuns() : bags_(fs::path(state_.path()) / "vql" / "bags") {}
    ~PickBagRuns() override { useStateFolder({}); }

    // An empty environment stands for the usual one, with XDG_STATE_HOME set to the scratch
    // folder. A test that wants neither XDG_STATE_HOME nor HOME must therefore pass some other
    // variable, as the LANG=C case does.
    VqlRun pick(std::vector<std::string> arguments, const std::string& input = "",
                std::vector<std::string> environment = {}) const {
        VqlOptions options;
        options.environment = environment.empty()
                                  ? std::vector<std::string>{"XDG_STATE_HOME=" + state_.path()}
                                  : environment;
        options.arguments = std::move(arguments);
        // The command's name goes in front of whatever the test gave, so an option that belongs
        // before it, such as --seed, cannot be passed this way; such a test fills in VqlOptions
        // itself.
        options.arguments.insert(options.arguments.begin(), "pick");
        return runVql(input, options);
    }

    std::string bagFile(const std::string& name) const {
        return (bags_ / (name + ".bag")).string();
    }

    // A list of count entries, one a line.
    std::string list(int count) const {
        // The name is fixed, so a second call replaces the first list. The shell scripts below
        // rely on it too: they change into this folder and read it as plain "list".
        const std::string path = state_.path() + "/list";
        std::string lines;
        for (int i = 1; i <= count; ++i) {
            lines += "entry" + std::to_string(i) + "\n";
        }
        writeFile(path, lines);
        return path;
    }

    // Must stay declared before bags_, whose initializer reads its path: members are built in the
    // order of declaration.
    ScratchDirectory state_;
    fs::path bags_;
};

// Many runs at once, each given its entry through a shell that starts them together: every
// entry of a round once, over two rounds.
TEST_F(PickBagRuns, ManyRunsAtOnceNeverGiveOneEntryTwiceInARound) {
    const std::string entries = list(20);
    // 20 runs of one entry make one round and 40 make two, hence the expected runs / 20. The
    // smaller number has to come first: the second pass overwrites out1 to out20 and adds the
    // rest, while the other order would leave old files for cat to count.
    for (const int runs : {20, 40}) {
        ASSERT_EQ(pick({"--bag", "class", "--empty"}).exitCode, 0);
        // Lies in the folder that the script works in, so its name must not match the out* that
        // cat reads there.
        const std::string outputs = state_.path() + "/results";
        // Each run writes a file of its own, so lines of different runs cannot mix, and wait holds
        // cat back until the last has finished. Messages about a new round go to /dev/null, since
        // they are not entries.
        std::string script = "cd '" + state_.path() + "' && export XDG_STATE_HOME='" +
                             state_.path() + "' && for i in $(seq " + std::to_string(runs) +
                             "); do '" VQL_BINARY
                             "' pick --bag class -f list >out$i 2>/dev/null & "
                             "done; wait; cat out*";
        ASSERT_EQ(runShellCommand(script, outputs), 0);
        std::map<std::string, int> times;
        for (const std::string& line : linesOf(readFile(outputs))) {
            ++times[line];
        }
        // The loop below sees only the entries that were printed; one that never came would go
        // unnoticed without this check of the size.
        ASSERT_EQ(times.size(), 20u) << readFile(outputs);
        for (const auto& [entry, count] : times) {
            EXPECT_EQ(count, runs / 20) << entry << " in " << runs << " runs";
        }
    }
}

// Runs killed at random moments, before, while and after they write: the bag is always whole,
// and it always holds what the runs that were not killed left it.
TEST_F(PickBagRuns, ARunKilledAtAnyMomentLeavesTheBagWhole) {
    const std::string entries = list(48);
    // A fixed seed gives the same series of delays each time the test runs.
    std::mt19937 delays(12345);
    int killed = 0;
    for (int round = 0; round < 40; ++round) {
        // From 0 to 3999 microseconds. Adding 1000000 and cutting off the first digit keeps the
        // leading zeros: 37 becomes 1000037, then 000037, and sleep gets 0.000037.
        const int micros = static_cast<int>(delays() % 4000);
        const std::string script = "cd '" + state_.path() + "' && XDG_STATE_HOME='" +
                                   state_.path() +
                                   "' '" VQL_BINARY
                                   "' pick --bag k -n 3 -f list "
                                   ">/dev/null 2>&1 & sleep 0." +
                                   std::to_string(1000000 + micros).substr(1) +
                                   "; kill -KILL $! 2>/dev/null && echo killed; wait";
        const std::string out = state_.path() + "/kill";
        runShellCommand(script, out);
        killed += readFile(out).find("killed") != std::string::npos ? 1 : 0;
        // A run killed early may leave no bag at all, which is allowed; only a file that exists
        // has to be whole.
        if (fs::exists(bagFile("k"))) {
            const std::string bytes = readFile(bagFile("k"));
            try {
                const BagState state = decodeBagState(bytes);
                // Holds because 48 is a multiple of 3: sixteen runs use up a round exactly, and
                // none crosses into the next. With 50 entries the seventeenth would take the last
                // 2 and 1 of the new round, leaving one entry recorded.
                EXPECT_EQ(state.given.size() % 3, 0u) << "a run's entries are recorded all or none";
            } catch (const BagStateError& error) {
                ADD_FAILURE() << "after a kill: " << error.what();
            }
        }
    }
    EXPECT_GT(killed, 0) << "no run was killed: the delays are too long for this machine";
    // Whatever the killed runs left behind, a lock or an unfinished file, must not stop an
    // ordinary run.
    const VqlRun after = pick({"--bag", "k", "-n", "3", "-f", state_.path() + "/list"});
    EXPECT_EQ(after.exitCode, 0) << after.err;
}

// Follows three entries through two rounds. The first run leaves one; the second takes it and two
// of round 2, so it reports a round that ended within the run; the third takes the last of round 2
// silently. --left then only announces round 3, and the next pick begins it, with the wording for
// a round that was already used up.
TEST_F(PickBagRuns, SaysOnStandardErrorWhenARoundBegins) {
    EXPECT_EQ(pick({"--bag", "r", "-n", "2", "a", "b", "c"}).err, "");
    VqlRun run = pick({"--bag", "r", "-n", "3", "a", "b", "c"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(linesOf(run.out).size(), 3u);
    EXPECT_EQ(run.err,
              "vql: bag 'r': round 1 ended after the first 1 of these 3; round 2 begins\n");
    run = pick({"--bag", "r", "-n", "1", "a", "b", "c"});
    EXPECT_EQ(run.err, "") << "the last entry of round 2";
    run = pick({"--bag", "r", "--left", "a", "b", "c"});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vql: bag 'r': every entry has been given; the next pick begins round 3\n");
    run = pick({"--bag", "r", "a", "b", "c"});
    EXPECT_EQ(run.err, "vql: bag 'r': every entry had been given; round 3 begins\n");
    EXPECT_EQ(run.exitCode, 0);
}

// The bag's bytes after one good pick are the measure: they must be the same after each of three
// failed deliveries, to a full device, to a pipe nobody reads and to a file in a folder that does
// not exist.
TEST_F(PickBagRuns, ResultsThatCannotBeDeliveredAreNotRecorded) {
    ASSERT_EQ(pick({"--bag", "d", "a", "b", "c"}).exitCode, 0);
    const std::string before = readFile(bagFile("d"));
    VqlOptions options;
    options.environment = {"XDG_STATE_HOME=" + state_.path()};
    options.arguments = {"pick", "--bag", "d", "a", "b", "c"};
    const VqlRun full = runVqlTo("", "/dev/full", options);
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(readFile(bagFile("d")), before);
    const VqlRun closed = runVqlToClosedPipe("", options);
    EXPECT_NE(closed.exitCode, 0);
    EXPECT_EQ(readFile(bagFile("d")), before);
    options.arguments = {"pick", "--bag", "d", "-o", state_.path() + "/no/such/folder", "a", "b"};
    EXPECT_EQ(runVql("", options).exitCode, 1);
    EXPECT_EQ(readFile(bagFile("d")), before);
}

TEST_F(PickBagRuns, ARunWaitingForTheLockEndsOnASignalAndGivesNothing) {
    // This process and the child must mean the same lock file: useStateFolder takes the vql folder
    // itself, while XDG_STATE_HOME names its parent. The holder lives until the test ends, so the
    // child cannot get the lock before the signal.
    useStateFolder(fs::path(state_.path()) / "vql");
    const Bag holder("w");
    VqlOptions options;
    options.environment = {"XDG_STATE_HOME=" + state_.path()};
    options.arguments = {"pick", "--bag", "w", "a", "b"};
    const VqlRun run = runVqlTyped({{0.5, "", SIGTERM}}, options);
    EXPECT_EQ(run.signal, SIGTERM) << "status " << run.exitCode << ": " << run.err;
    EXPECT_EQ(run.err, "") << "it dies of the signal, as it would without the handler";
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(bagFile("w")));
}

TEST_F(PickBagRuns, TheStateFolderComesFromTheEnvironment) {
    const std::string home = state_.path() + "/home";
    fs::create_directory(home);
    const struct {
        std::vector<std::string> environment;
        std::string file;
    } cases[] = {
        {{"HOME=" + home}, home + "/.local/state/vql/bags/e.bag"},
        {{"HOME=" + home, "XDG_STATE_HOME=relative/path"}, home + "/.local/state/vql/bags/e.bag"},
        {{"HOME=" + home, "XDG_STATE_HOME=" + state_.path() + "/x"},
         state_.path() + "/x/vql/bags/e.bag"},
    };
    // The first two cases name the same file, so it is removed at the end of each pass; otherwise
    // the second would find the first one's bag and prove nothing. A relative XDG_STATE_HOME
    // counts as unset.
    for (const auto& c : cases) {
        const VqlRun run = pick({"--bag", "e", "a"}, "", c.environment);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(fs::exists(c.file)) << c.file;
        struct stat status;
        ASSERT_EQ(stat(fs::path(c.file).parent_path().c_str(), &status), 0);
        // st_mode also holds the file's type, so only the permission bits are compared.
        EXPECT_EQ(status.st_mode & 0777, 0700u) << "the folders are the user's alone";
        fs::remove(c.file);
    }
    const VqlRun none = pick({"--bag", "e", "a"}, "", {"LANG=C"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "vql: bag 'e': no state folder: neither XDG_STATE_HOME nor HOME is set\n");
    EXPECT_EQ(none.out, "");
}

TEST_F(PickBagRuns, AStateFolderThatIsADanglingLinkIsRefused) {
    const std::string top = state_.path() + "/linked";
    fs::create_directory(top);
    // The target comes first and the link second: vql points to gone, which is never created.
    fs::create_directory_symlink(top + "/gone", top + "/vql");
    const VqlRun run = pick({"--bag", "l", "a", "b"}, "", {"XDG_STATE_HOME=" + top});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vql: bag 'l': " + top + "/vql: a link that leads nowhere\n");
    EXPECT_FALSE(fs::exists(top + "/gone")) << "nothing is made where the link leads";
}

TEST_F(PickBagRuns, ResultsAreColouredOnATerminalAsPicksAre) {
    VqlOptions options;
    options.environment = {"XDG_STATE_HOME=" + state_.path()};
    options.arguments = {"--seed", "1", "pick", "--bag", "t", "-n", "2", "a", "b", "c"};
    const std::string drawn = runVqlOnTerminal("", options).out;
    EXPECT_TRUE(drawn.starts_with("\x1b[92m") && drawn.ends_with("\n\x1b[39m")) << drawn;
    // Two colour sequences of 5 bytes each around two entries of one letter with their line ends,
    // 4 bytes: one pair of sequences surrounds the whole output, not each line.
    EXPECT_EQ(drawn.size(), 5 + 4 + 5u) << drawn;
    options.arguments = {"pick", "--bag", "t", "--left", "a", "b", "c"};
    const std::string left = runVqlOnTerminal("", options).out;
    EXPECT_TRUE(left.starts_with("\x1b[92m") && left.ends_with("\n\x1b[39m")) << left;
}

TEST_F(PickBagRuns, AStateFolderThatIsAFileIsRefused) {
    const std::string top = state_.path() + "/file";
    fs::create_directory(top);
    // A plain file stands where the folder should be, so the path cannot be entered; the last
    // check shows that it was not replaced.
    writeFile(top + "/vql", "not a folder\n");
    const VqlRun run = pick({"--bag", "f", "a", "b"}, "", {"XDG_STATE_HOME=" + top});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vql: bag 'f': " + top + "/vql: Not a directory\n");
    EXPECT_EQ(readFile(top + "/vql"), "not a folder\n");
}

TEST_F(PickBagRuns, AReadOnlyStateFolderRefusesADrawButShowsWhatIsLeft) {
    // Drawing once while the folder is writable leaves the bag and its lock file in place. That is
    // why the later draw gets as far as ro.new, while the unused bag already fails at new.lock.
    ASSERT_EQ(pick({"--bag", "ro", "a", "b", "c"}).exitCode, 0);
    const std::string before = readFile(bagFile("ro"));
    std::vector<std::string> prefix;
    if (geteuid() == 0) {
        // Root writes into any folder: the runs are nobody's, and the state is too.
        for (const fs::path& each :
             {fs::path(state_.path()).parent_path(), fs::path(state_.path())}) {
            // The other user needs only the right to pass through these two folders, which stay
            // root's; the iterator below visits what lies inside the scratch folder, not the
            // folder itself.
            fs::permissions(each, fs::perms::others_exec, fs::perm_options::add);
        }
        for (const auto& entry : fs::recursive_directory_iterator(state_.path())) {
            ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
        }
        prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", VQL_BINARY};
    }
    // Existing files can still be opened, but none can be created, renamed or removed here. It
    // follows the change of owner because these are the owner's rights, and the owner is then the
    // user the runs have.
    fs::permissions(bags_, fs::perms::owner_read | fs::perms::owner_exec);
    const auto run = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "pick");
        if (prefix.empty()) {
            return runTyped(state_.path(), {"XDG_STATE_HOME=" + state_.path()}, {}, VQL_BINARY,
                            arguments);
        }
        // The prefix goes in front of "pick", so setpriv reads its own options first, then the
        // program to start, and passes on the rest.
        arguments.insert(arguments.begin(), prefix.begin(), prefix.end());
        return runTyped(state_.path(), {"XDG_STATE_HOME=" + state_.path()}, {}, "/usr/bin/setpriv",
                        arguments);
    };
    const VqlRun drawn = run({"--bag", "ro", "a", "b", "c"});
    EXPECT_EQ(drawn.exitCode, 1);
    EXPECT_EQ(drawn.out, "") << "nothing is drawn that cannot be recorded";
    EXPECT_EQ(drawn.err, "vql: bag 'ro': " + (bags_ / "ro.new").string() + ": Permission denied\n");
    const VqlRun left = run({"--bag", "ro", "--left", "a", "b", "c"});
    EXPECT_EQ(left.exitCode, 0) << left.err;
    EXPECT_EQ(linesOf(left.out).size(), 2u);
    const VqlRun other = run({"--bag", "new", "a"});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_EQ(other.err,
              "vql: bag 'new': " + (bags_ / "new.lock").string() + ": Permission denied\n");
    // Without the write permission an ordinary user could not remove the files in this folder
    // afterwards.
    fs::permissions(bags_, fs::perms::owner_all);
    EXPECT_EQ(readFile(bagFile("ro")), before);
}

TEST_F(PickBagRuns, ADamagedBagIsRefusedWithStatusOneAndLeftAsItIs) {
    ASSERT_EQ(pick({"--bag", "x", "a", "b", "c"}).exitCode, 0);
    std::string bytes = readFile(bagFile("x"));
    // Flips a single bit in the middle, so the length stays the same and the byte surely differs.
    bytes[bytes.size() / 2] ^= 0x04;
    writeFile(bagFile("x"), bytes);
    const VqlRun run = pick({"--bag", "x", "a", "b", "c"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vql: bag 'x': " + bagFile("x") +
                           " is damaged: its checksum does not match; it is left as it is ('vql "
                           "pick --bag x --empty' starts the bag afresh)\n");
    EXPECT_EQ(readFile(bagFile("x")), bytes);
}

}  // namespace
