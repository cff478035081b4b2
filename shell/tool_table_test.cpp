// The commands' options as the table of tools gives them: every option a command takes does
// what it says on every way the command reads its entries, alone and together with the
// command's other options, what a command refuses together is refused in its words, and every
// option a command does not take is refused. The commands, their options and who takes them
// come from the table, so a new row or option is covered here at once. What cannot come from
// the table is asked for loudly: a command with an operand it must be given fails the tests
// until it has its ways in `ways`, and an option with a value until it has its use in
// uses(). A flag needs no use: it is given alone and with the others, on every way, and must
// change what is printed; what it does is its own tool's test's.

#include "shell/tool_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bags/bag.h"
#include "shell/options.h"
#include "testing/scripted_dialogue.h"

namespace {

namespace fs = std::filesystem;

// One way of running a command: the operands before its entries (teams' N), and its entries,
// given as operands or as the lines of its standard input.
struct Way {
    std::string name;
    std::vector<std::string> lead;
    std::vector<std::string> entries = {};
    bool entriesOnInput = false;
};

const std::vector<std::string> entries = {"a", "b", "c", "d", "e"};

// The ways of the commands whose ways do not follow from their operands (waysOf): for teams
// its N before the entries, for roll no dice and several.
const std::map<std::string, std::vector<Way>> ways = {
    {"table", {{"cells", {"1", "1000", "3", "2"}}}},
    {"coin", {{"flips", {"3"}}}},
    {"number", {{"range", {"1", "1000000"}}}},
    {"8ball", {{"no question", {}}, {"a question", {"will", "it", "rain?"}}}},
    {"roll", {{"no dice", {}}, {"several dice", {"3d6", "d20+2", "2d8-1"}}}},
    {"teams", {{"operands", {"2"}, entries}, {"standard input", {"2"}, entries, true}}},
};

// Every way the command reads what it draws for: its own in `ways`, or else, when every
// operand of its usage is optional, the ones that follow from them: for [ENTRY...] the
// entries as operands and on standard input; otherwise none at all, and each choice of a
// [a|b] operand. Empty for a command that must be given an operand and has no ways here.
std::vector<Way> waysOf(const Tool& tool) {
    if (const auto found = ways.find(std::string(tool.command)); found != ways.end()) {
        return found->second;
    }
    std::vector<std::string_view> operands;
    for (std::string_view rest = tool.operands; !rest.empty();) {
        operands.push_back(rest.substr(0, rest.find(' ')));
        rest.remove_prefix(std::min(rest.size(), operands.back().size() + 1));
    }
    if (!std::all_of(operands.begin(), operands.end(),
                     [](std::string_view operand) { return operand.starts_with('['); })) {
        return {};
    }
    if (std::find(operands.begin(), operands.end(), "[ENTRY...]") != operands.end()) {
        return {{"operands", {}, entries}, {"standard input", {}, entries, true}};
    }
    std::vector<Way> derived = {{"no operands", {}}};
    for (std::size_t place = 0; place < operands.size(); ++place) {
        for (std::string_view choice : operandChoices(tool, place)) {
            derived.push_back({std::string(choice), {std::string(choice)}});
        }
    }
    return derived;
}

// waysOf, failing the test for a command that has none.
std::vector<Way> waysToRun(const Tool& tool) {
    std::vector<Way> found = waysOf(tool);
    if (found.empty()) {
        ADD_FAILURE() << "no way to run " << tool.command << " here: its operands ("
                      << tool.operands << ") are not all optional, so give it its ways in "
                      << "shell/tool_table_test.cpp's `ways`";
    }
    return found;
}

// Each entry as --weighted reads it: its weight, then a space or a tab; some weigh nothing.
const std::map<std::string, std::string> weighted = {
    {"a", "3 a"}, {"b", "0 b"},  {"c", "1\tc"}, {"d", "5 d"}, {"e", "0 e"},
    {"f", "2 f"}, {"g", "0\tg"}, {"h", "1 h"},  {"i", "4 i"}, {"j", "0 j"},
};

bool weighs(const std::string& entry) {
    return !weighted.at(entry).starts_with("0");
}

// A directory of a run's own, removed with its files after the run.
class RunDirectory {
  public:
    RunDirectory()
        : path_(fs::temp_directory_path() /
                ("vql-options-" + std::to_string(std::random_device()()) + "-" +
                 std::to_string(++made_))) {
        fs::create_directories(path_);
    }
    ~RunDirectory() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    RunDirectory(const RunDirectory&) = delete;
    RunDirectory& operator=(const RunDirectory&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }

    std::string read(const std::string& name) const {
        std::ifstream stream(file(name), std::ios::binary);
        std::ostringstream bytes;
        bytes << stream.rdbuf();
        return bytes.str();
    }

  private:
    static inline int made_ = 0;
    fs::path path_;
};

std::vector<std::string> piecesOf(const std::string& text, char end = '\n') {
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    for (std::string piece; std::getline(stream, piece, end);) {
        pieces.push_back(piece);
    }
    return pieces;
}

std::vector<std::string> linesOf(const std::string& text) {
    return piecesOf(text);
}

using Options = std::vector<const CommandOption*>;

bool has(const Options& options, std::string_view name) {
    return std::any_of(options.begin(), options.end(),
                       [name](const CommandOption* option) { return option->name == name; });
}

Options withoutOption(const Options& options, std::string_view name) {
    Options rest;
    std::copy_if(options.begin(), options.end(), std::back_inserter(rest),
                 [name](const CommandOption* option) { return option->name != name; });
    return rest;
}

// What a run left: what it printed, what --output's file holds after it, and its refusal.
struct Outcome {
    std::string out;
    std::string written;
    std::string results;  // the written file's with --output, else out
    std::string complaint;
    int status = 0;
    std::uint32_t nextWord = 0;  // the next word of the command's random source after the run

    bool sameAs(const Outcome& other) const {
        return out == other.out && written == other.written && complaint == other.complaint &&
               status == other.status;
    }
    std::string shown() const {
        return "stdout [" + out + "] file [" + written + "] complaint [" + complaint + "]";
    }
};

// How a run differs from the plain one with the options given.
struct Shape {
    std::uint64_t seed = 0;
    bool byLetter = false;
    bool filesOnInput = false;          // --file's files as one "-", their bytes the input
    std::optional<bool> weighted = {};  // the entries with weights; by default with -w
};

struct Check;

// How a test gives an option and what it must then do.
struct OptionUse {
    // Its values, one after each -x (a flag has none); "@NAME" is the run's file NAME.
    std::vector<std::string> values;
    // What the output with the option must be, next to runs without it; none for a flag
    // whose tool's own test says what it does.
    std::function<void(const Check&)> check;
    // The files it reads, by name: the entries each holds, written as the run's entries.
    std::vector<std::pair<std::string, std::vector<std::string>>> entryFiles = {};
    // The file it writes, by name, and what that holds before the run.
    std::optional<std::pair<std::string, std::string>> writes = {};
    // The options that change nothing beside it.
    std::vector<std::string> outranks = {};
    // Whether it stands for the operands before the entries (teams' N).
    bool takesLead = false;
};

const std::map<std::string, OptionUse>& uses();

// How the option is given here: its use in uses(), or for a flag without one, given bare and
// with no check here. Fails the test for an option with a value that has no use.
const OptionUse& useOf(const CommandOption& option) {
    static const OptionUse bareFlag{.values = {}, .check = nullptr};
    if (const auto found = uses().find(std::string(option.name)); found != uses().end()) {
        return found->second;
    }
    if (option.kind != OptionKind::Flag) {
        ADD_FAILURE() << "--" << option.name << " takes a value: give it its use (values and "
                      << "check) in shell/tool_table_test.cpp's uses()";
    }
    return bareFlag;
}

Outcome run(const Tool& tool, const Way& way, const Options& given, const Shape& shape = {}) {
    const RunDirectory directory;
    const bool weights = shape.weighted.value_or(has(given, "weighted"));
    const char end = has(given, "zero-terminated") ? '\0' : '\n';
    const auto textOf = [weights](const std::string& entry) {
        return weights ? weighted.at(entry) : entry;
    };
    const auto bytesOf = [&](const std::vector<std::string>& names) {
        std::string bytes;
        for (const std::string& name : names) {
            bytes += textOf(name) + end;
        }
        return bytes;
    };
    std::string input = way.entriesOnInput ? bytesOf(way.entries) : "";
    std::string filesBytes;
    std::optional<std::string> writtenName;
    bool leadTaken = false;
    std::vector<std::string> words = {std::string(tool.command)};
    for (const CommandOption* option : given) {
        const OptionUse& use = useOf(*option);
        for (const auto& [name, held] : use.entryFiles) {
            directory.write(name, bytesOf(held));
            filesBytes += bytesOf(held);
        }
        if (use.writes) {
            directory.write(use.writes->first, use.writes->second);
            writtenName = use.writes->first;
        }
        leadTaken = leadTaken || use.takesLead;
        std::vector<std::string> values = use.values;
        if (shape.filesOnInput && !use.entryFiles.empty()) {
            values = {"-"};
        }
        const bool letter = shape.byLetter && option->letter != 0;
        const std::string spelled =
            letter ? std::string("-") + option->letter : "--" + std::string(option->name);
        if (values.empty()) {
            words.push_back(spelled);
        }
        for (const std::string& value : values) {
            const std::string typed =
                value.starts_with('@') ? directory.file(value.substr(1)) : value;
            if (letter) {
                words.push_back(spelled);
                words.push_back(typed);
            } else {
                words.push_back(spelled + "=" + typed);
            }
        }
    }
    if (shape.filesOnInput) {
        input = filesBytes;
    }
    if (!leadTaken) {
        words.insert(words.end(), way.lead.begin(), way.lead.end());
    }
    if (!way.entriesOnInput) {
        std::transform(way.entries.begin(), way.entries.end(), std::back_inserter(words), textOf);
    }

    ScriptedDialogue dialogue(input);
    dialogue.fair = FairRandom(FairRandom::keyFromSeed(shape.seed));
    Outcome outcome;
    // Every run's bags are its own and new, so that runs compare as they would without them.
    useStateFolder(fs::path(directory.file("state")));
    try {
        dialogue.runCommand(words);
    } catch (const CommandError& error) {
        outcome.complaint = error.what();
        outcome.status = error.status;
    }
    useStateFolder({});
    outcome.out = dialogue.text();
    outcome.nextWord = dialogue.fair.nextWord();
    if (writtenName) {
        outcome.written = directory.read(*writtenName);
    }
    outcome.results = writtenName ? outcome.written : outcome.out;
    return outcome;
}

// A run of a command with options, for the checks of the options given.
struct Check {
    const Tool& tool;
    const Way& way;
    const Options& given;
    const Outcome& outcome;

    bool is(std::string_view command) const { return tool.command == command; }
    char end() const { return has(given, "zero-terminated") ? '\0' : '\n'; }

    // The results, one an entry (a line, or up to a NUL with -z).
    std::vector<std::string> results() const { return piecesOf(outcome.results, end()); }

    // The same run from the same seed with other options.
    Outcome with(const Options& options, const Shape& shape = {}) const {
        return run(tool, way, options, shape);
    }
    Outcome without(std::string_view name) const { return with(withoutOption(given, name)); }

    // The entries the command reads on this way with these options, those it may print: the
    // operands, then the files' or else standard input's, of weight above 0 with -w.
    std::vector<std::string> entriesRead() const;
};

const std::vector<std::string> rangeNumbers = {"-2", "-1", "0", "1", "2", "3"};

std::vector<std::string> Check::entriesRead() const {
    if (has(given, "input-range")) {
        return rangeNumbers;
    }
    std::vector<std::string> read = way.entriesOnInput ? std::vector<std::string>{} : way.entries;
    if (has(given, "file")) {
        for (const auto& [name, held] : uses().at("file").entryFiles) {
            read.insert(read.end(), held.begin(), held.end());
        }
    } else if (way.entriesOnInput) {
        read.insert(read.end(), way.entries.begin(), way.entries.end());
    }
    if (has(given, "weighted")) {
        std::erase_if(read, [](const std::string& entry) { return !weighs(entry); });
    }
    return read;
}

bool isOneOf(const std::string& line, const std::vector<std::string>& choices) {
    return std::find(choices.begin(), choices.end(), line) != choices.end();
}

// The teams of teams' results, in their order: "Team N: A, B" lines, or with -z "N<TAB>A"
// entries, each team's number one more than the last's.
std::vector<std::vector<std::string>> teamsOf(const Check& c) {
    std::vector<std::vector<std::string>> teams;
    for (const std::string& piece : c.results()) {
        if (c.end() == '\0') {
            const std::size_t tab = piece.find('\t');
            EXPECT_NE(tab, std::string::npos) << piece;
            const std::size_t number = std::stoul(piece.substr(0, tab));
            if (teams.empty() || number != teams.size()) {
                EXPECT_EQ(number, teams.size() + 1) << piece;
                teams.emplace_back();
            }
            teams.back().push_back(piece.substr(tab + 1));
            continue;
        }
        const std::string start = "Team " + std::to_string(teams.size() + 1) + ": ";
        EXPECT_TRUE(piece.starts_with(start)) << piece;
        std::vector<std::string> team;
        for (std::string rest = piece.substr(start.size());;) {
            const std::size_t comma = rest.find(", ");
            team.push_back(rest.substr(0, comma));
            if (comma == std::string::npos) {
                break;
            }
            rest = rest.substr(comma + 2);
        }
        teams.push_back(team);
    }
    return teams;
}

// --count 7: pick takes seven different entries, or all of them once each when there are no
// more; with --repeat seven entries, some twice when there are fewer. Every other command
// makes each of its draws seven times (roll each DICE in turn), the first of them the draw
// made without --count.
void checkCount(const Check& c) {
    const std::vector<std::string> lines = c.results();
    if (c.is("pick")) {
        const std::vector<std::string> read = c.entriesRead();
        const std::set<std::string> different(lines.begin(), lines.end());
        for (const std::string& line : lines) {
            EXPECT_TRUE(isOneOf(line, read)) << line;
        }
        if (has(c.given, "repeat")) {
            ASSERT_EQ(lines.size(), 7u) << c.outcome.shown();
            if (read.size() < 7) {
                EXPECT_LT(different.size(), 7u) << c.outcome.shown();
            }
        } else if (read.size() <= 7) {
            EXPECT_EQ(std::multiset<std::string>(lines.begin(), lines.end()),
                      std::multiset<std::string>(read.begin(), read.end()))
                << c.outcome.shown();
        } else {
            EXPECT_EQ(lines.size(), 7u) << c.outcome.shown();
            EXPECT_EQ(different.size(), 7u) << c.outcome.shown();
        }
        return;
    }
    const std::vector<std::string> plainLines = piecesOf(c.without("count").results);
    ASSERT_EQ(lines.size(), 7 * plainLines.size()) << c.outcome.shown();
    EXPECT_EQ(lines[0], plainLines[0]) << "the first draw is the one made without --count";
}

// --repeat: each result is one of the entries read, drawn from all of them each time.
void checkRepeat(const Check& c) {
    const std::vector<std::string> lines = c.results();
    ASSERT_FALSE(lines.empty()) << c.outcome.shown();
    for (const std::string& line : lines) {
        EXPECT_TRUE(isOneOf(line, c.entriesRead())) << line;
    }
}

// --separate: each total is "DICE: FACES = TOTAL", the faces that many, and the total the one
// printed without it.
void checkSeparate(const Check& c) {
    const std::vector<std::string> lines = c.results();
    const std::vector<std::string> totals = piecesOf(c.without("separate").results);
    ASSERT_EQ(lines.size(), totals.size()) << c.outcome.shown();
    const std::vector<std::string> dice =
        c.way.lead.empty() ? std::vector<std::string>{"d6"} : c.way.lead;
    const std::size_t times = has(c.given, "count") ? 7 : 1;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const std::string& name = dice[line / times];
        EXPECT_TRUE(lines[line].starts_with(name + ": ")) << lines[line];
        EXPECT_TRUE(lines[line].ends_with(" = " + totals[line])) << lines[line];
        const std::string faces =
            lines[line].substr(name.size() + 2, lines[line].rfind(" = ") - name.size() - 2);
        const std::size_t d = name.find('d');
        const std::size_t expected = d == 0 ? 1 : std::stoul(name.substr(0, d));
        EXPECT_EQ(static_cast<std::size_t>(std::count(faces.begin(), faces.end(), ' ')) + 1,
                  expected)
            << lines[line];
    }
}

// --odds: nothing is drawn, so every seed gives the same; for each DICE a table "DICE:", its
// results' chances summing to 100% within their rounding, then the mean.
void checkOdds(const Check& c) {
    EXPECT_EQ(c.outcome.nextWord, FairRandom(FairRandom::keyFromSeed(0)).nextWord())
        << "--odds draws nothing";
    for (const std::uint64_t seed : {std::uint64_t{1}, std::uint64_t{2}}) {
        EXPECT_EQ(c.with(c.given, {.seed = seed}).out, c.outcome.out) << "seed " << seed;
    }
    const std::vector<std::string> dice =
        c.way.lead.empty() ? std::vector<std::string>{"d6"} : c.way.lead;
    std::vector<std::vector<std::string>> tables(1);
    for (const std::string& line : linesOf(c.outcome.out)) {
        if (line.empty()) {
            tables.emplace_back();
        } else {
            tables.back().push_back(line);
        }
    }
    ASSERT_EQ(tables.size(), dice.size()) << c.outcome.out;
    for (std::size_t which = 0; which < dice.size(); ++which) {
        const std::vector<std::string>& table = tables[which];
        ASSERT_GE(table.size(), 3u) << c.outcome.out;
        EXPECT_EQ(table.front(), dice[which] + ":");
        EXPECT_TRUE(table.back().starts_with("mean ")) << table.back();
        double sum = 0;
        for (std::size_t line = 1; line + 1 < table.size(); ++line) {
            const std::size_t percent = table[line].find('%');
            ASSERT_NE(percent, std::string::npos) << table[line];
            const std::size_t start = table[line].rfind(' ', percent) + 1;
            sum += std::stod(table[line].substr(start, percent - start));
        }
        EXPECT_NEAR(sum, 100.0, 0.01) << dice[which];
    }
}

// --file FILE, twice: the files' lines are the entries, read in turn, after the operands; the
// same as those lines on standard input through "-", from the same seed.
void checkFile(const Check& c) {
    const Outcome onInput = c.with(c.given, {.filesOnInput = true});
    EXPECT_TRUE(c.outcome.sameAs(onInput)) << c.outcome.shown() << "\n" << onInput.shown();
}

// --zero-terminated: the results end with NUL, entries read so too: pick's are those of the
// same entries by lines, each NUL for the line end; teams' "N<TAB>ENTRY" for each member of
// the line "Team N: ...".
void checkZeroTerminated(const Check& c) {
    const Outcome byLines = c.without("zero-terminated");
    ASSERT_FALSE(byLines.results.empty()) << byLines.shown();
    std::string expected;
    if (c.is("teams")) {
        std::size_t number = 0;
        for (const std::string& line : linesOf(byLines.results)) {
            ++number;
            const std::string start = "Team " + std::to_string(number) + ": ";
            ASSERT_TRUE(line.starts_with(start)) << line;
            std::string rest = line.substr(start.size());
            for (std::size_t comma; (comma = rest.find(", ")) != std::string::npos;
                 rest = rest.substr(comma + 2)) {
                expected += std::to_string(number) + "\t" + rest.substr(0, comma) + '\0';
            }
            expected += std::to_string(number) + "\t" + rest + '\0';
        }
    } else {
        expected = byLines.results;
        std::replace(expected.begin(), expected.end(), '\n', '\0');
    }
    EXPECT_EQ(c.outcome.results, expected) << c.outcome.shown();
}

const std::string staleResults = "from before\n";

// --output FILE: nothing on standard output, and FILE, which held something else, holds what
// standard output would have held from the same seed.
void checkOutput(const Check& c) {
    EXPECT_EQ(c.outcome.out, "");
    const Outcome printed = c.without("output");
    ASSERT_NE(printed.out, "") << printed.shown();
    EXPECT_EQ(c.outcome.written, printed.out);
}

// --input-range -2-3: the results are numbers from -2 to 3, and over a few seeds each of them
// comes up, -2 and 3 too.
void checkInputRange(const Check& c) {
    const std::vector<std::string> lines = c.results();
    ASSERT_FALSE(lines.empty()) << c.outcome.shown();
    std::set<std::string> seen;
    for (std::uint64_t seed = 0; seed < 30; ++seed) {
        const Outcome outcome = seed == 0 ? c.outcome : c.with(c.given, {.seed = seed});
        for (const std::string& line : piecesOf(outcome.results, c.end())) {
            EXPECT_TRUE(isOneOf(line, rangeNumbers)) << line;
            seen.insert(line);
        }
    }
    EXPECT_EQ(seen, std::set<std::string>(rangeNumbers.begin(), rangeNumbers.end()));
}

// --weighted: only entries of a weight above 0 come up, and without their weight.
void checkWeighted(const Check& c) {
    const std::vector<std::string> lines = c.results();
    ASSERT_FALSE(lines.empty()) << c.outcome.shown();
    for (const std::string& line : lines) {
        EXPECT_TRUE(weighted.contains(line) && weighs(line)) << line;
    }
}

// --size 2: every entry read in one team, as few teams as that takes with none of more than
// 2, the larger first.
void checkSize(const Check& c) {
    const std::vector<std::vector<std::string>> teams = teamsOf(c);
    const std::vector<std::string> read = c.entriesRead();
    EXPECT_EQ(teams.size(), (read.size() + 1) / 2) << c.outcome.shown();
    std::multiset<std::string> members;
    for (std::size_t team = 0; team < teams.size(); ++team) {
        EXPECT_LE(teams[team].size(), 2u) << c.outcome.shown();
        if (team > 0) {
            EXPECT_LE(teams[team].size(), teams[team - 1].size()) << c.outcome.shown();
        }
        members.insert(teams[team].begin(), teams[team].end());
    }
    EXPECT_EQ(members, std::multiset<std::string>(read.begin(), read.end()));
}

// --bag NAME, on a bag that has given nothing: different entries of those read, as many as
// the count asks when there are so many; with --left every entry in the order read, and with
// --empty nothing.
void checkBag(const Check& c) {
    const std::vector<std::string> lines = c.results();
    const std::vector<std::string> read = c.entriesRead();
    if (has(c.given, "left")) {
        EXPECT_EQ(lines, read) << c.outcome.shown();
        return;
    }
    if (has(c.given, "empty")) {
        EXPECT_EQ(c.outcome.out, "");
        return;
    }
    for (const std::string& line : lines) {
        EXPECT_TRUE(isOneOf(line, read)) << line;
    }
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size())
        << c.outcome.shown();
    EXPECT_EQ(lines.size(), std::min<std::size_t>(has(c.given, "count") ? 7 : 1, read.size()))
        << c.outcome.shown();
}

// --left and --empty draw nothing.
void checkDrawsNothing(const Check& c) {
    EXPECT_EQ(c.outcome.nextWord, FairRandom(FairRandom::keyFromSeed(0)).nextWord())
        << c.outcome.shown();
}

// How each option with a value, and each flag checked here, is given and what it does; an
// option with a value and no use here fails the tests (useOf).
const std::map<std::string, OptionUse>& uses() {
    static const std::map<std::string, OptionUse> table = {
        {"count", {.values = {"7"}, .check = checkCount}},
        {"repeat", {.values = {}, .check = checkRepeat}},
        {"separate", {.values = {}, .check = checkSeparate}},
        {"odds", {.values = {}, .check = checkOdds, .outranks = {"count", "separate"}}},
        {"file",
         {.values = {"@first", "@second"},
          .check = checkFile,
          .entryFiles = {{"first", {"f", "g", "h"}}, {"second", {"i", "j"}}}}},
        {"zero-terminated", {.values = {}, .check = checkZeroTerminated}},
        {"output",
         {.values = {"@results"},
          .check = checkOutput,
          .writes = std::pair<std::string, std::string>{"results", staleResults}}},
        {"input-range", {.values = {"-2-3"}, .check = checkInputRange}},
        {"weighted", {.values = {}, .check = checkWeighted}},
        {"size", {.values = {"2"}, .check = checkSize, .takesLead = true}},
        {"bag", {.values = {"class"}, .check = checkBag}},
        {"left", {.values = {}, .check = checkDrawsNothing}},
        {"empty", {.values = {}, .check = checkDrawsNothing}},
    };
    return table;
}

// What a command refuses together, in the order it checks: a run that has them all and none
// of those absent (on a way whose entries are operands, where that is said) is refused by the
// first, in these words, with OPERAND the first entry as typed.
struct Refusal {
    std::string command;
    std::vector<std::string> options;
    bool onOperands;
    std::string complaint;
    int status;
    std::vector<std::string> absent = {};
};

const std::vector<Refusal> refusals = {
    {"pick", {"left"}, false, "--left needs --bag", exitUsage, {"bag"}},
    {"pick", {"empty"}, false, "--empty needs --bag", exitUsage, {"bag"}},
    {"pick", {"bag", "repeat"}, false, "--bag takes no --repeat", exitUsage},
    {"pick", {"bag", "weighted"}, false, "--bag takes no --weighted", exitUsage},
    {"pick", {"bag", "input-range"}, false, "--bag takes no --input-range", exitUsage},
    {"pick", {"left", "empty"}, false, "--left takes no --empty", exitUsage},
    {"pick", {"left", "count"}, false, "--left takes no --count", exitUsage},
    {"pick", {"empty", "count"}, false, "--empty takes no --count", exitUsage},
    {"pick", {"empty"}, true, "extra operand 'OPERAND'", exitUsage},
    {"pick", {"empty", "file"}, false, "--empty takes no --file", exitUsage},
    {"pick", {"empty", "output"}, false, "--empty takes no --output", exitUsage},
    {"pick", {"empty", "zero-terminated"}, false, "--empty takes no --zero-terminated", exitUsage},
    {"pick", {"input-range"}, true, "extra operand 'OPERAND'", exitUsage},
    {"pick", {"input-range", "file"}, false, "--input-range takes no --file", exitUsage},
    {"pick", {"input-range", "weighted"}, false, "--input-range takes no --weighted", exitUsage},
};

const Refusal* refusalOf(const Tool& tool, const Way& way, const Options& given) {
    for (const Refusal& refusal : refusals) {
        if (refusal.command == tool.command && (!refusal.onOperands || !way.entriesOnInput) &&
            std::all_of(refusal.options.begin(), refusal.options.end(),
                        [&given](const std::string& name) { return has(given, name); }) &&
            std::none_of(refusal.absent.begin(), refusal.absent.end(),
                         [&given](const std::string& name) { return has(given, name); })) {
            return &refusal;
        }
    }
    return nullptr;
}

// Every set of the options the tool takes: none, each alone, and each with the others.
std::vector<Options> optionSets(const Tool& tool) {
    const Options all = optionsOf(tool);
    std::vector<Options> sets;
    for (std::size_t mask = 1; mask < (std::size_t{1} << all.size()); ++mask) {
        Options set;
        for (std::size_t bit = 0; bit < all.size(); ++bit) {
            if (((mask >> bit) & 1) != 0) {
                set.push_back(all[bit]);
            }
        }
        sets.push_back(set);
    }
    return sets;
}

std::string namesOf(const Options& options) {
    std::string names;
    for (const CommandOption* option : options) {
        names += " --" + std::string(option->name);
    }
    return names;
}

// The option of the set that outranks this one, or null.
const CommandOption* outranking(const Options& given, const CommandOption& option) {
    for (const CommandOption* other : given) {
        const std::vector<std::string>& outranks = useOf(*other).outranks;
        if (std::find(outranks.begin(), outranks.end(), option.name) != outranks.end()) {
            return other;
        }
    }
    return nullptr;
}

TEST(CommandOptions, EachDoesWhatItSaysOnEveryWayItsCommandReads) {
    std::set<const Refusal*> refused;
    for (const Tool& tool : toolTable()) {
        if (tool.command.empty()) {
            continue;
        }
        for (const Way& way : waysToRun(tool)) {
            for (const auto& given : optionSets(tool)) {
                SCOPED_TRACE(std::string(tool.command) + " (" + way.name + ")" + namesOf(given));
                const Outcome outcome = run(tool, way, given);
                const Outcome byLetter = run(tool, way, given, {.byLetter = true});
                EXPECT_TRUE(byLetter.sameAs(outcome)) << "the letters are the same\n"
                                                      << byLetter.shown() << "\n"
                                                      << outcome.shown();
                if (const Refusal* refusal = refusalOf(tool, way, given)) {
                    refused.insert(refusal);
                    std::string complaint = refusal->complaint;
                    if (const std::size_t at = complaint.find("OPERAND"); at != std::string::npos) {
                        const std::string& first = way.entries.front();
                        complaint.replace(at, 7,
                                          has(given, "weighted") ? weighted.at(first) : first);
                    }
                    EXPECT_EQ(outcome.complaint, complaint);
                    EXPECT_EQ(outcome.status, refusal->status);
                    EXPECT_EQ(outcome.out, "") << "a refused run prints nothing";
                    if (has(given, "output")) {
                        EXPECT_EQ(outcome.written, staleResults) << "and writes nothing";
                    }
                    continue;
                }
                ASSERT_EQ(outcome.complaint, "") << "refused";
                for (const CommandOption* option : given) {
                    if (const CommandOption* above = outranking(given, *option)) {
                        EXPECT_TRUE(
                            run(tool, way, withoutOption(given, option->name)).sameAs(outcome))
                            << "--" << option->name << " changes something beside --"
                            << above->name;
                        continue;
                    }
                    if (const auto& check = useOf(*option).check) {
                        check(Check{tool, way, given, outcome});
                    }
                }
            }
        }
    }
    for (const Refusal& refusal : refusals) {
        EXPECT_TRUE(refused.contains(&refusal)) << refusal.complaint << " was never tried";
    }
}

// No option goes unseen: on every way, over a few seeds, each option alone changes what is
// printed, the entries as it reads them either way (with weights for --weighted).
TEST(CommandOptions, NoneIsIgnoredOnAnyWay) {
    for (const Tool& tool : toolTable()) {
        if (tool.command.empty()) {
            continue;
        }
        for (const Way& way : waysToRun(tool)) {
            for (const CommandOption* option : optionsOf(tool)) {
                std::string plain;
                std::string with;
                for (std::uint64_t seed = 0; seed < 5; ++seed) {
                    const Shape shape{.seed = seed, .weighted = option->name == "weighted"};
                    plain += run(tool, way, {}, shape).shown();
                    with += run(tool, way, {option}, shape).shown();
                }
                EXPECT_NE(with, plain) << tool.command << " (" << way.name << ") --" << option->name
                                       << " changed nothing";
            }
        }
    }
}

// Every option of the catalogue given to a command that does not take it is refused before
// anything runs, by its long name and by its letter, before the command's name and after it,
// and the refusal points to that command's help; the dialogue takes none of them.
TEST(CommandOptions, EachIsRefusedByEveryCommandThatDoesNotTakeIt) {
    for (const CommandOption& option : commandOptions()) {
        const std::string value = option.kind == OptionKind::Flag ? "" : "=3";
        std::vector<std::vector<std::string>> spellings = {
            {"--" + std::string(option.name) + value}};
        if (option.letter != 0) {
            spellings.push_back({std::string("-") + option.letter});
            if (option.kind != OptionKind::Flag) {
                spellings.back().emplace_back("3");
            }
        }
        for (const auto& spelling : spellings) {
            const auto refusedFor = [&](const std::vector<std::string>& words) {
                std::vector<const char*> arguments;
                for (const std::string& word : words) {
                    arguments.push_back(word.c_str());
                }
                return readCommandLine(arguments);
            };
            const CommandLine dialogue = refusedFor(spelling);
            EXPECT_EQ(dialogue.action, CommandAction::Unrecognized) << spelling[0];
            EXPECT_EQ(dialogue.complaint,
                      "option '--" + std::string(option.name) + "' does not apply to the dialogue");
            for (const Tool& tool : toolTable()) {
                if (tool.command.empty() || takesOption(tool, option.name)) {
                    continue;
                }
                const std::vector<Way> toRun = waysToRun(tool);
                ASSERT_FALSE(toRun.empty()) << tool.command;
                const Way& way = toRun.front();
                std::vector<std::string> after = {std::string(tool.command)};
                after.insert(after.end(), way.lead.begin(), way.lead.end());
                if (!way.entriesOnInput) {
                    after.insert(after.end(), way.entries.begin(), way.entries.end());
                }
                std::vector<std::string> before = spelling;
                before.insert(before.end(), after.begin(), after.end());
                after.insert(after.end(), spelling.begin(), spelling.end());
                for (const auto& words : {before, after}) {
                    const CommandLine line = refusedFor(words);
                    EXPECT_EQ(line.action, CommandAction::Unrecognized)
                        << tool.command << " " << spelling[0];
                    EXPECT_EQ(line.complaint, "option '--" + std::string(option.name) +
                                                  "' does not apply to '" +
                                                  std::string(tool.command) + "'");
                    EXPECT_EQ(line.tool, &tool) << tool.command << " " << spelling[0];
                }
            }
        }
    }
}

// A row that names an option twice, or gives it the catalogue's own words as its own, is
// refused when vql is built.
TEST(ToolRows, NameEachOptionOnceWithWordsOfTheirOwn) {
    const struct {
        Tool row;
        bool wellFormed;
    } cases[] = {
        {Tool{.options = {}}, true},
        {Tool{.options = {"count", "repeat"}}, true},
        {Tool{.options = {{"count", "N different entries"}, "repeat"}}, true},
        {Tool{.options = {"count", "repeat", "count"}}, false},
        {Tool{.options = {"repeat", {"count", "mine"}, "count"}}, false},
        {Tool{.options = {{"count", "make N draws, one a line"}}}, false},
    };
    ASSERT_EQ(findCommandOption("count")->help, "make N draws, one a line");
    // As many as a row has room for: sixteen.
    constexpr TakenOptions full = {"count", "repeat", "file",  "output", "count", "repeat",
                                   "file",  "output", "count", "repeat", "file",  "output",
                                   "count", "repeat", "file",  "size"};
    EXPECT_EQ(full.end() - full.begin(), 16);
    EXPECT_EQ((full.end() - 1)->name, "size");
    for (const auto& c : cases) {
        EXPECT_EQ(optionsWellFormed(c.row), c.wellFormed)
            << (c.row.options.begin() == c.row.options.end() ? "no options"
                                                             : c.row.options.begin()->name);
    }
}

// In --help's overview every option's help starts at one column, on the option's own line
// or, for an option too wide to leave two spaces before that column, on the next; the help of
// an option that one command alone takes starts with that command's name, and the help of one
// that several take does not; the words a row has of its own for an option follow, one line
// "COMMAND: WORDS" each (pick's for --count).
TEST(CommandOptions, TheOverviewNamesTheOneCommandThatTakesAnOption) {
    const std::vector<std::string> help = linesOf(std::string(helpText()));
    const auto first = std::find_if(help.begin(), help.end(), [](const std::string& each) {
        return each.starts_with("  -n, --count=N ");
    });
    ASSERT_NE(first, help.end());
    const std::size_t column = first->find_first_not_of(' ', std::string("  -n, --count=N").size());
    for (const CommandOption& option : commandOptions()) {
        std::vector<std::string> takers;
        for (const Tool& tool : toolTable()) {
            if (!tool.command.empty() && takesOption(tool, option.name)) {
                takers.emplace_back(tool.command);
            }
        }
        const std::string usage =
            (option.letter != 0 ? std::string("  -") + option.letter + ", " : "      ") + "--" +
            std::string(option.name) +
            (option.argument.empty() ? "" : "=" + std::string(option.argument));
        const auto line = std::find_if(help.begin(), help.end(), [&usage](const std::string& each) {
            return each.starts_with(usage) &&
                   (each.size() == usage.size() || each[usage.size()] == ' ');
        });
        ASSERT_NE(line, help.end()) << usage;
        const bool tooWide = usage.size() + 2 > column;
        std::string helpLine = *line;
        if (tooWide) {
            EXPECT_EQ(*line, usage) << "the help goes on the next line";
            ASSERT_NE(line + 1, help.end());
            helpLine = *(line + 1);
            EXPECT_EQ(helpLine.substr(0, column), std::string(column, ' ')) << helpLine;
        } else {
            EXPECT_EQ(helpLine.substr(usage.size(), column - usage.size()),
                      std::string(column - usage.size(), ' '))
                << helpLine;
        }
        const std::string firstLine(option.help.substr(0, option.help.find('\n')));
        EXPECT_EQ(helpLine.substr(column), (takers.size() == 1 ? takers[0] + ": " : "") + firstLine)
            << usage;
        // Under it, the rest of its help, then each row's own words for it, in table order.
        std::vector<std::string> under;
        for (std::string_view rest = option.help; rest.find('\n') != std::string_view::npos;) {
            rest.remove_prefix(rest.find('\n') + 1);
            under.emplace_back(rest.substr(0, rest.find('\n')));
        }
        for (const Tool& tool : toolTable()) {
            if (optionHelp(tool, option) != option.help) {
                under.push_back(std::string(tool.command) + ": " +
                                std::string(optionHelp(tool, option)));
            }
        }
        auto next = help.begin() + (line - help.begin()) + (tooWide ? 2 : 1);
        for (const std::string& expected : under) {
            ASSERT_NE(next, help.end()) << usage;
            EXPECT_EQ(*next++, std::string(column, ' ') + expected) << usage;
        }
        ASSERT_NE(next, help.end()) << usage;
        EXPECT_NE(next->substr(0, column), std::string(column, ' '))
            << "nothing more under " << usage;
    }
}

}  // namespace
