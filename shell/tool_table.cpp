/*
 * Answers what the menu, the command line, the help and the completions ask about tools and
 * options by searching two constant tables. A tool row ties a menu dialogue, a one-shot command or
 * both to its texts, and names its options by long name; those names are matched against the
 * option table whenever they are needed. Both tables are checked by static_assert, so an unknown
 * option name or a menu row out of place stops the build. Lookups return null or an empty list
 * when nothing matches, and the pointers they return point into the static tables and may be kept.
 * Adding a command means adding a row: menu text, help and suggestions are all computed from the
 * rows.
 */
#include "shell/tool_table.h"

#include <algorithm>
#include <array>

#include "shell/shell.h"

// The commands' one-shot functions, each beside nothing but its row below. Each prints its
// results with the tool's own texts and draw rules, without prompts or padding, and nothing
// else; its operands are checked before anything is drawn or printed, and what is refused
// throws CommandError. The manual says what each prints and draws.
void runNumberTableCommand(CommandContext& context, const CommandArguments& arguments);
void runCoinFlipCommand(CommandContext& context, const CommandArguments& arguments);
void runSingleNumberCommand(CommandContext& context, const CommandArguments& arguments);
void runDirectionPickerCommand(CommandContext& context, const CommandArguments& arguments);
void runMagic8BallCommand(CommandContext& context, const CommandArguments& arguments);
void runListPickerCommand(CommandContext& context, const CommandArguments& arguments);
void runStatePickerCommand(CommandContext& context, const CommandArguments& arguments);
void runDiceRollCommand(CommandContext& context, const CommandArguments& arguments);
void runTeamsCommand(CommandContext& context, const CommandArguments& arguments);

namespace {

// Every option of the commands. --seed, --no-music, --help and --version are the program's
// own (shell/options.cpp).
constexpr std::array commandOptionList = {
    CommandOption{.name = "count",
                  .letter = 'n',
                  .argument = "N",
                  .help = "make N draws, one a line (pick: N different entries)",
                  .kind = OptionKind::Number},
    CommandOption{.name = "repeat", .letter = 'r', .help = "entries may come up more than once"},
    CommandOption{.name = "separate", .letter = 's', .help = "show each die before the total"},
    CommandOption{.name = "odds", .help = "print each result's chance instead of rolling"},
    CommandOption{.name = "file",
                  .letter = 'f',
                  .argument = "FILE",
                  .help = "read entries from the lines of FILE (-: standard input)",
                  .kind = OptionKind::Texts},
    CommandOption{.name = "zero-terminated",
                  .letter = 'z',
                  .help = "entries end with NUL, on input and output"},
    CommandOption{.name = "output",
                  .letter = 'o',
                  .argument = "FILE",
                  .help = "write the results to FILE, replaced once all is drawn",
                  .kind = OptionKind::Text},
    CommandOption{.name = "input-range",
                  .letter = 'i',
                  .argument = "LO-HI",
                  .help = "the entries are the whole numbers from LO to HI",
                  .kind = OptionKind::Text},
    CommandOption{.name = "weighted",
                  .letter = 'w',
                  .help = "each entry starts with its weight, then a space or tab"},
    CommandOption{.name = "size",
                  .argument = "S",
                  .help = "as many teams as it takes, of at most S entries",
                  .kind = OptionKind::Number},
};

// The single source of the tools: the menu, the commands, their options and help, and the
// completions follow from it. The menu is fixed: eight tools, then Exit. A tool with a command
// only goes after them.
constexpr std::array tools = {
    Tool{.menuLabel = "Create a random number table",
         .dialogue = runNumberTable,
         .command = "table",
         .operands = "MIN MAX COLUMNS ROWS",
         .summary = "a table of numbers from MIN to MAX",
         .description = "Prints ROWS lines of COLUMNS whole numbers, each from MIN to MAX (both\n"
                        "included), separated by one space. MIN and MAX may be any signed\n"
                        "64-bit numbers.",
         .oneShot = runNumberTableCommand},
    Tool{.menuLabel = "Flip a coin",
         .dialogue = runCoinFlip,
         .command = "coin",
         .operands = "[COUNT]",
         .summary = "COUNT flips (default 1) and the tally",
         .description = "Flips a coin COUNT times (once when COUNT is not given), one result a\n"
                        "line, then says how many heads and how many tails came up.",
         .oneShot = runCoinFlipCommand},
    Tool{.menuLabel = "Pick a random number",
         .dialogue = runSingleNumber,
         .command = "number",
         .operands = "LOWER UPPER",
         .summary = "one number from LOWER to below UPPER",
         .description = "Prints one whole number from LOWER up to, but not including, UPPER.\n"
                        "LOWER and UPPER may be any signed 64-bit numbers.",
         .oneShot = runSingleNumberCommand,
         .options = {"count"}},
    Tool{.menuLabel = "Pick a direction",
         .dialogue = runDirectionPicker,
         .command = "direction",
         .operands = "[relative|compass|compass8]",
         .summary = "one direction (default relative)",
         .description = "Names one direction: relative (Forward, Backward, Left, Right, Up or\n"
                        "Down, the default), compass (the four points) or compass8 (the four\n"
                        "points and the four between them).",
         .oneShot = runDirectionPickerCommand,
         .options = {"count"}},
    Tool{.menuLabel = "Magic 8 ball",
         .dialogue = runMagic8Ball,
         .command = "8ball",
         .operands = "[WORD...]",
         .summary = "one eight-ball answer",
         .description = "Answers as a fortune-telling eight ball does. The WORDs, your question,\n"
                        "change nothing.",
         .oneShot = runMagic8BallCommand,
         .options = {"count"}},
    Tool{.menuLabel = "Pick out of a list",
         .dialogue = runListPicker,
         .command = "pick",
         .operands = "[ENTRY...]",
         .summary = "one ENTRY, or a line of standard input",
         .description =
             "Picks one ENTRY or, with none, one line of standard input or of the\n"
             "--file FILEs (empty lines are skipped). With --count, that many different\n"
             "ones in random order, sampled as they are read, so memory follows the\n"
             "count; --input-range picks numbers, --weighted by each entry's weight.",
         .oneShot = runListPickerCommand,
         .options = {"count", "repeat", "file", "zero-terminated", "output", "input-range",
                     "weighted"}},
    Tool{.menuLabel = "Pick a state",
         .dialogue = runStatePicker,
         .command = "state",
         .summary = "one of the fifty states",
         .description = "Names one of the fifty states of the United States.",
         .oneShot = runStatePickerCommand,
         .options = {"count"}},
    Tool{.menuLabel = "Readme", .dialogue = showReadme},
    Tool{.command = "roll",
         .operands = "[DICE...]",
         .summary = "a total of DICE, e.g. 3d6 (default d6)",
         .description = "Rolls each DICE: [N]dS groups (S a number, % or F) and numbers with\n"
                        "+ - * / % ^ and parentheses, keeps (4d6kh3), explosions (d6!), rerolls\n"
                        "(2d6r1), successes (10d10>=8), roll groups ({4d6,2d10}k1), functions\n"
                        "(round(4d10/3)), rolldice's 6x3d6. No DICE: d6; --odds: the chances.",
         .oneShot = runDiceRollCommand,
         .options = {"count", "separate", "odds"}},
    Tool{.command = "teams",
         .operands = "N [ENTRY...]",
         .summary = "the entries in N teams at random",
         .description = "Splits the entries, or the lines of standard input, into N teams at\n"
                        "random, whose sizes differ by at most one, the larger first, one team a\n"
                        "line. With --size S, as many teams as it takes for none to have more\n"
                        "than S (every operand is then an entry).",
         .oneShot = runTeamsCommand,
         .options = {"file", "zero-terminated", "output", "size"}},
};

// Linear search by long name, giving a pointer into the static catalogue or null. It is constexpr
// so that optionsWellFormed can call it during compilation; findCommandOption offers the same
// search at run time.
constexpr const CommandOption* findOption(std::string_view name) {
    for (const CommandOption& option : commandOptionList) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

// Every option a row names is in the catalogue, and no two options share a name or letter.
constexpr bool optionsWellFormed() {
    for (std::size_t row = 0; row < tools.size(); ++row) {
        // A row's option array has a fixed size and its unused places are null, so a null is
        // skipped here rather than taken for a mistake.
        for (std::size_t place = 0; place < tools[row].options.size(); ++place) {
            const char* const name = tools[row].options[place];
            if (name != nullptr && findOption(name) == nullptr) {
                return false;
            }
        }
    }
    for (std::size_t a = 0; a < commandOptionList.size(); ++a) {
        // Starting b after a compares each pair once and no option with itself. Letter 0 means no
        // letter, so it is left out of the clash test: odds and size both have none and may stand
        // side by side.
        for (std::size_t b = a + 1; b < commandOptionList.size(); ++b) {
            if (commandOptionList[a].name == commandOptionList[b].name ||
                (commandOptionList[a].letter != 0 &&
                 commandOptionList[a].letter == commandOptionList[b].letter)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(optionsWellFormed(), "rows name the catalogue's options, each once");

// The menu rows come first and fill choices 1 to 8, and every row has a way to run it.
constexpr bool wellFormed() {
    for (std::size_t row = 0; row < tools.size(); ++row) {
        const Tool& tool = tools[row];
        // Rows count from 0 and choices from 1, so with Exit at 9 the menu rows are 0 to 7.
        const bool inMenu = row < exitMenuChoice - 1;
        // A menu row must have both a label and a dialogue, and a later row neither. Command name
        // and one-shot function must be both present or both absent, which is why the Readme row,
        // with neither, passes.
        if (inMenu != !tool.menuLabel.empty() || inMenu != (tool.dialogue != nullptr) ||
            tool.command.empty() != (tool.oneShot == nullptr)) {
            return false;
        }
    }
    // The loop looks at existing rows alone, so a table of fewer than eight would get through it.
    // This keeps menuTool's index inside the table for each choice below Exit.
    return tools.size() >= exitMenuChoice - 1;
}
static_assert(wellFormed(), "the first eight rows are the menu's, and only they have menu lines");

// Whether a and b are one edit apart: a letter changed, added or dropped, or two neighbours
// swapped.
bool oneLetterApart(std::string_view a, std::string_view b) {
    // From here a is the shorter or equal one, so the size subtraction below cannot wrap, mismatch
    // may walk b over the whole of a, and an added and a dropped letter become one case. The views
    // are copies, so the caller's stay as they were.
    if (a.size() > b.size()) {
        std::swap(a, b);
    }
    if (b.size() - a.size() > 1) {
        return false;
    }
    const auto firstDifference =
        static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
    // No difference within a means b is a itself or a plus one last letter. "pic" and "pick" are
    // one edit apart; "pick" and "pick" are none, so equal names give false.
    if (firstDifference == a.size()) {
        return a.size() != b.size();
    }
    // With lengths one apart, the extra letter must be b's at the first difference, and what
    // follows it must match. For "tale" and "table" the difference is at 2, and "le" equals "le"
    // once the b is skipped.
    if (a.size() != b.size()) {
        return a.substr(firstDifference) == b.substr(firstDifference + 1);
    }
    // Equal lengths: one changed letter leaves identical tails. "rall" and "roll" differ at 1 and
    // both end in "ll".
    if (a.substr(firstDifference + 1) == b.substr(firstDifference + 1)) {
        return true;
    }
    // Last case, two neighbours swapped: "cion" and "coin" differ at 1, the i and o match
    // crosswise, and "n" remains on both sides. The length test comes first because the next
    // letter is read after it.
    return firstDifference + 1 < a.size() && a[firstDifference] == b[firstDifference + 1] &&
           a[firstDifference + 1] == b[firstDifference] &&
           a.substr(firstDifference + 2) == b.substr(firstDifference + 2);
}

}  // namespace

std::span<const Tool> toolTable() {
    return tools;
}

// The range is tested before the cast, since 0 or a negative choice would otherwise turn into a
// huge index. Choice 1 gives row 0 and choice 8 row 7; Exit itself gives null, so the caller has
// to handle it apart.
const Tool* menuTool(std::int32_t choice) {
    return choice >= 1 && choice < exitMenuChoice ? &tools[static_cast<std::size_t>(choice - 1)]
                                                  : nullptr;
}

std::string_view menuText() {
    // Built on the first call and kept for the rest of the run, so the returned view stays valid
    // and later calls cost nothing.
    static const std::string text = [] {
        std::string menu = "Please select\n";
        // The loop stays within 1 to 8, where menuTool never gives null, so its result is used
        // without a check.
        for (std::int32_t choice = 1; choice < exitMenuChoice; ++choice) {
            menu += std::to_string(choice) + ") " + std::string(menuTool(choice)->menuLabel) + "\n";
        }
        return menu + std::to_string(exitMenuChoice) + ") Exit\n";
    }();
    return text;
}

const Tool* findCommand(std::string_view name) {
    const auto found = std::find_if(tools.begin(), tools.end(), [name](const Tool& tool) {
        // A row without a command has an empty name; without the first test an empty name would
        // find the Readme row, which has no function to run.
        return !tool.command.empty() && tool.command == name;
    });
    return found == tools.end() ? nullptr : &*found;
}

std::vector<std::string_view> similarCommands(std::string_view name) {
    std::vector<std::string_view> similar;
    // Every command starts with the empty string, so without this an empty name would suggest them
    // all.
    if (name.empty()) {
        return similar;
    }
    for (const Tool& tool : tools) {
        // Rows without a command are skipped first, because any one-letter name is one edit away
        // from an empty one. "t" gives table and teams as a prefix, "cion" gives coin as a swap,
        // and an exact name counts as its own prefix.
        if (!tool.command.empty() &&
            (tool.command.starts_with(name) || oneLetterApart(name, tool.command))) {
            similar.push_back(tool.command);
        }
    }
    return similar;
}

std::span<const CommandOption> commandOptions() {
    return commandOptionList;
}

const CommandOption* findCommandOption(std::string_view name) {
    return findOption(name);
}

// Compares by content, not by pointer. Null places are passed over before the comparison, since a
// string_view must not be made from a null pointer.
bool takesOption(const Tool& tool, std::string_view name) {
    return !name.empty() &&
           std::any_of(tool.options.begin(), tool.options.end(),
                       [name](const char* each) { return each != nullptr && each == name; });
}

std::vector<const CommandOption*> optionsOf(const Tool& tool) {
    std::vector<const CommandOption*> options;
    // Walking the catalogue instead of the tool's row gives the catalogue's order whatever the
    // row's order, and lists an option at most once.
    for (const CommandOption& option : commandOptionList) {
        if (takesOption(tool, option.name)) {
            options.push_back(&option);
        }
    }
    return options;
}

std::vector<std::string_view> operandChoices(const Tool& tool, std::size_t place) {
    std::string_view operands = tool.operands;
    // Drops one space-separated word per place. Past the last operand the text becomes empty,
    // which ends the loop early and leads to an empty result below.
    for (; place > 0 && !operands.empty(); --place) {
        const std::size_t space = operands.find(' ');
        operands =
            space == std::string_view::npos ? std::string_view() : operands.substr(space + 1);
    }
    const std::string_view operand = operands.substr(0, operands.find(' '));
    std::vector<std::string_view> choices;
    // Both brackets and a bar are needed: "[COUNT]" and "[ENTRY...]" are optional but free, so
    // they offer no choices.
    if (!operand.starts_with('[') || !operand.ends_with(']') ||
        operand.find('|') == std::string_view::npos) {
        return choices;
    }
    std::string_view rest = operand.substr(1, operand.size() - 2);
    // The condition sets bar and the step uses it to drop the word and its bar.
    // "relative|compass|compass8" yields relative, then compass, and leaves compass8 for the push
    // after the loop. The results are views into the tool's operands text, not copies.
    for (std::size_t bar; (bar = rest.find('|')) != std::string_view::npos;
         rest.remove_prefix(bar + 1)) {
        choices.push_back(rest.substr(0, bar));
    }
    choices.push_back(rest);
    return choices;
}

std::string commandListText() {
    constexpr std::string_view helpUsage = "help [COMMAND]";
    // help has no row in the table, so its usage is the starting width and its line is added by
    // hand at the end.
    std::size_t width = helpUsage.size();
    for (const Tool& tool : tools) {
        // The width must be final before any line is made, because resize in the helper would cut
        // a longer usage short. The widest is "direction [relative|compass|compass8]" at 9 + 1 +
        // 27 = 37, so with two spaces on either side each summary starts after 41 characters.
        width = std::max(width, tool.command.size() + 1 + tool.operands.size());
    }
    std::string text;
    const auto line = [&text, width](std::string usage, std::string_view summary) {
        usage.resize(width, ' ');
        text.append("  ").append(usage).append("  ").append(summary).append("\n");
    };
    for (const Tool& tool : tools) {
        if (tool.command.empty()) {
            continue;
        }
        std::string usage(tool.command);
        if (!tool.operands.empty()) {
            usage.append(" ").append(tool.operands);
        }
        line(usage, tool.summary);
    }
    line(std::string(helpUsage), "this help, or the help of COMMAND");
    return text;
}

std::string optionLinesText(std::span<const CommandOption* const> options, std::size_t column,
                            bool nameCommands) {
    std::string text;
    for (const CommandOption* option : options) {
        // Six blanks stand in for "  -n, ", so the long names line up whether or not an option has
        // a letter.
        std::string usage = option->letter != 0 ? std::string("  -") + option->letter + ", "
                                                : std::string("      ");
        usage.append("--").append(option->name);
        if (!option->argument.empty()) {
            usage.append("=").append(option->argument);
        }
        // At least two spaces must separate usage and help. "  -n, --count=N" is 15 long and fits
        // from column 17 on; at a smaller column it takes its own line, and the emptied usage then
        // becomes the blank lead-in of the help line. After this test resize can pad but never
        // cut.
        if (usage.size() + 2 > column) {
            text.append(usage).append("\n");
            usage.clear();
        }
        usage.resize(column, ' ');
        text.append(usage);
        const auto takes = [option](const Tool& tool) { return takesOption(tool, option->name); };
        const auto taker = std::find_if(tools.begin(), tools.end(), takes);
        // The prefix is added when a first taker exists and the search after it finds no second.
        // repeat, which pick alone takes, gets "pick: ", while file, shared by pick and teams,
        // gets none. The end test comes first because taker + 1 is valid for a real row alone.
        if (nameCommands && taker != tools.end() &&
            std::find_if(taker + 1, tools.end(), takes) == tools.end()) {
            text.append(taker->command).append(": ");
        }
        // A help of several lines goes on under the first.
        std::string_view help = option->help;
        // Each line break is followed by column spaces, so later lines align with the first. The
        // piece after the last break, or the whole help when there is none, is written after the
        // loop.
        for (std::size_t end; (end = help.find('\n')) != std::string_view::npos;
             help.remove_prefix(end + 1)) {
            text.append(help.substr(0, end)).append("\n").append(column, ' ');
        }
        text.append(help).append("\n");
    }
    return text;
}
