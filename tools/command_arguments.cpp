#include "tools/command_arguments.h"

#include <charconv>
#include <string>
#include <system_error>

namespace {

// text as a whole number of type Number by std::from_chars: digits, and for a signed type a
// leading '-'; empty when anything else is there or the value is out of Number's range.
template <typename Number>
std::optional<Number> wholeNumber(std::string_view text) {
    Number value{};
    const char* const end = text.data() + text.size();
    // from_chars reports an empty text, a missing digit or a value out of range through error, but
    // stops without one at a later character it can't use: 7x gives 7 with stop at the x, so stop
    // must also be the end.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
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
    // In +-7 the plus stays and from_chars refuses it; without this check the rest would be read
    // as -7. In ++7 one plus goes and the other is refused.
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
    // from_chars takes no minus sign for an unsigned type, so even -0 is refused.
    const auto value = wholeNumber<std::uint64_t>(withoutLead(text));
    return value && *value <= maximum ? value : std::nullopt;
}

void expectOperands(const CommandArguments& arguments, std::size_t least, std::size_t most) {
    const auto& operands = arguments.operands;
    if (operands.size() < least) {
        throw CommandError("missing operand after '" +
                           (operands.empty() ? arguments.name : operands.back()) + "'");
    }
    if (operands.size() > most) {
        throw CommandError("extra operand '" + operands[most] + "'");
    }
}

std::int64_t numberOperand(std::string_view text) {
    const auto number = parseSigned(text);
    if (!number) {
        throw CommandError("invalid number '" + std::string(text) + "'");
    }
    return *number;
}

std::int32_t countOperand(std::string_view text, std::string_view name) {
    const std::int64_t count = numberOperand(text);
    if (count > INT32_MAX || count < INT32_MIN) {
        throw CommandError("invalid number '" + std::string(text) + "'");
    }
    if (count < 0) {
        throw CommandError(std::string(name) + " must not be negative");
    }
    return static_cast<std::int32_t>(count);
}

std::uint64_t drawCount(const CommandArguments& arguments) {
    return arguments.count.value_or(1);
}
