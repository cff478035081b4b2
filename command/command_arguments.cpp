/*
 * Reads numbers from a command line's words, looks up the options given, and builds the refusals
 * that commands throw. Numbers pass through withoutLead and then wholeNumber; parseSigned and
 * parseUnsigned return empty on bad text, while numberOperand and countOperand turn that into a
 * thrown CommandError. Lookups search the stored options by long name, and the text ones return
 * views into them, valid only while those options stay unchanged. The functions that return a
 * CommandError do not throw it, so the caller must.
 */
#include "command/command_arguments.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

namespace {

// text as a whole number of type Number by std::from_chars: digits, and for a signed type a
// leading '-'; empty when anything else is there or the value is out of Number's range.
template <typename Number>
std::optional<Number> wholeNumber(std::string_view text) {
    Number value{};
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Both checks are needed: "12x" gives 12 without an error but stops before the x, while a
    // number too large for the type is read to its end and carries an error. Empty text is an
    // error too.
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// text without its leading whitespace and one leading '+', which from_chars does not take;
// a sign after the '+' stays, and is refused.
std::string_view withoutLead(std::string_view text) {
    while (!text.empty() && isWhitespace(text.front())) {
        text.remove_prefix(1);
    }
    // In "+-5" the '+' stays, so that from_chars refuses the text; without it, "-5" would pass as
    // a number. "++5" loses one '+' and is refused at the other.
    if (text.starts_with('+') && !text.substr(1).starts_with('-')) {
        text.remove_prefix(1);
    }
    return text;
}

}  // namespace

std::optional<std::int64_t> parseSigned(std::string_view text) {
    return wholeNumber<std::int64_t>(withoutLead(text));
}

std::optional<std::uint64_t> parseUnsigned(std::string_view text, std::uint64_t maximum) {
    // For an unsigned type from_chars takes no '-', so "-1" is refused instead of wrapping round
    // to a huge value.
    const auto value = wholeNumber<std::uint64_t>(withoutLead(text));
    return value && *value <= maximum ? value : std::nullopt;
}

bool CommandArguments::flag(OptionNameOf<OptionKind::Flag> option) const {
    return std::any_of(options.begin(), options.end(),
                       [option](const GivenOption& given) { return given.name == option.name; });
}

bool CommandArguments::given(OptionName option) const {
    return std::any_of(options.begin(), options.end(),
                       [option](const GivenOption& given) { return given.name == option.name; });
}

std::optional<std::uint64_t> CommandArguments::number(
    OptionNameOf<OptionKind::Number> option) const {
    const auto value = lastValue(option.name);
    // Empty stands both for an option not given and for a value that does not parse, so a caller
    // cannot tell the two apart here.
    return value ? parseUnsigned(*value, UINT64_MAX) : std::nullopt;
}

std::optional<std::string_view> CommandArguments::text(
    OptionNameOf<OptionKind::Text> option) const {
    return lastValue(option.name);
}

std::optional<std::string_view> CommandArguments::lastValue(std::string_view option) const {
    // Searching from the back lets a later value override an earlier one: 3 and then 5 gives 5.
    const auto last =
        std::find_if(options.rbegin(), options.rend(),
                     [option](const GivenOption& given) { return given.name == option; });
    return last == options.rend() ? std::nullopt : std::optional<std::string_view>(last->value);
}

std::vector<std::string_view> CommandArguments::texts(
    OptionNameOf<OptionKind::Texts> option) const {
    std::vector<std::string_view> values;
    for (const GivenOption& given : options) {
        if (given.name == option.name) {
            values.push_back(given.value);
        }
    }
    return values;
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

std::string invalidText(std::string_view what, std::string_view text) {
    return "invalid " + std::string(what) + " " + quoted(text);
}

CommandError invalid(std::string_view what, std::string_view text) {
    return CommandError(invalidText(what, text));
}

CommandError mustBeAtLeast(std::string_view name, std::int64_t least) {
    return CommandError(std::string(name) + " must be at least " + std::to_string(least));
}

CommandError mustBeAtMost(std::string_view name, std::int64_t most) {
    return CommandError(std::string(name) + " must be at most " + std::to_string(most));
}

CommandError mustNotBeNegative(std::string_view name) {
    return CommandError(std::string(name) + " must not be negative");
}

CommandError mustBeGreater(std::string_view larger, std::string_view smaller) {
    return CommandError(std::string(larger) + " must be greater than " + std::string(smaller));
}

void expectOperands(const CommandArguments& arguments, std::size_t least, std::size_t most) {
    const auto& operands = arguments.operands;
    if (operands.size() < least) {
        // The usage's names of the operands still missing: "MIN MAX COLUMNS ROWS" after one
        // operand gives MAX, COLUMNS and ROWS.
        std::vector<std::string_view> names;
        for (std::string_view rest = arguments.operandNames; !rest.empty();) {
            const std::size_t space = rest.find(' ');
            names.push_back(rest.substr(0, space));
            // The last name has no space after it, so rest is emptied explicitly: npos + 1 wraps
            // to 0, and substr(0) would return the same text for ever.
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        }
        std::string missing;
        // Stops at least, so operands that may be left out are not called missing.
        for (std::size_t place = operands.size(); place < least && place < names.size(); ++place) {
            // With one operand of the four needed, place runs from 1 to 3: MAX comes first without
            // a separator, COLUMNS follows a comma, and ROWS, where place + 1 equals least,
            // follows "and".
            missing += missing.empty() ? "" : place + 1 == least ? " and " : ", ";
            missing += names[place];
        }
        // The check for no operands comes first because back() on an empty vector is undefined.
        const std::string after =
            "after " + quoted(operands.empty() ? arguments.name : operands.back());
        // When the usage names fewer operands than are needed, the complaint names none of them,
        // as a partial list would mislead. One missing operand takes the singular.
        throw CommandError(names.size() < least || missing.empty() ? "missing operand " + after
                           : operands.size() + 1 == least
                               ? "missing " + missing + " operand " + after
                               : "missing " + missing + " operands " + after);
    }
    if (operands.size() > most) {
        // Places count from 0, so operands[most] is the first one too many: with most at 2, the
        // third.
        throw CommandError("extra operand " + quoted(operands[most]));
    }
}

std::int64_t numberOperand(std::string_view text) {
    const auto number = parseSigned(text);
    if (!number) {
        throw invalid("number", text);
    }
    return *number;
}

std::int32_t countOperand(std::string_view text, std::string_view name) {
    const std::int64_t count = numberOperand(text);
    // The range is checked before the sign, so -3000000000 is an invalid number while -5 is told
    // that it must not be negative. It also keeps the cast at the end from losing anything.
    if (count > INT32_MAX || count < INT32_MIN) {
        throw invalid("number", text);
    }
    if (count < 0) {
        throw mustNotBeNegative(name);
    }
    return static_cast<std::int32_t>(count);
}

std::uint64_t drawCount(const CommandArguments& arguments) {
    // As shuf takes its -n: the smallest of those given.
    constexpr OptionNameOf<OptionKind::Number> option = "count";
    std::optional<std::uint64_t> smallest;
    // Goes through the options itself because number() would give the last value, and here the
    // smallest counts: 5, 3 and 8 give 3.
    for (const GivenOption& given : arguments.options) {
        if (given.name == option.name) {
            // A value that does not parse counts as the largest number, so it cannot undercut
            // another one given.
            const std::uint64_t count = parseUnsigned(given.value, UINT64_MAX).value_or(UINT64_MAX);
            smallest = std::min(smallest.value_or(count), count);
        }
    }
    return smallest.value_or(1);
}
