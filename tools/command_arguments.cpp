#include "tools/command_arguments.h"

#include <limits>
#include <string>

std::optional<std::uint64_t> parseUnsigned(std::string_view text, std::uint64_t maximum) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (maximum - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::int32_t> parseNumber(std::string_view text) {
    while (!text.empty() && isWhitespace(text.front())) {
        text.remove_prefix(1);
    }
    const bool negative = text.starts_with('-');
    if (negative) {
        text.remove_prefix(1);
    } else if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    // A second sign is not a number: parseUnsigned would take a '+'.
    if (text.starts_with('+')) {
        return std::nullopt;
    }
    constexpr std::uint64_t largest = std::uint64_t{std::numeric_limits<std::int32_t>::max()};
    const auto magnitude = parseUnsigned(text, largest + (negative ? 1 : 0));
    if (!magnitude) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(*magnitude)
                                              : static_cast<std::int64_t>(*magnitude));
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

std::int32_t numberOperand(std::string_view text) {
    const auto number = parseNumber(text);
    if (!number) {
        throw CommandError("invalid number '" + std::string(text) + "'");
    }
    return *number;
}

std::int32_t countOperand(std::string_view text, std::string_view name) {
    const std::int32_t count = numberOperand(text);
    if (count < 0) {
        throw CommandError(std::string(name) + " must not be negative");
    }
    return count;
}

std::uint64_t drawCount(const CommandArguments& arguments) {
    return arguments.count.value_or(1);
}
