#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tools/tools.h"

// The rules one-shot commands read their arguments by.

// A whole number as the dialogue reads one: optional whitespace, an optional '+' or '-',
// decimal digits, and within a 32-bit int; empty when text is anything else, including a
// number with anything after it.
std::optional<std::int32_t> parseNumber(std::string_view text);
// An optional '+' and decimal digits, at most maximum; empty when text is anything else.
std::optional<std::uint64_t> parseUnsigned(std::string_view text, std::uint64_t maximum);

// Refuses fewer than least or more than most operands, in GNU's words: "missing operand
// after 'X'" (X the last argument given, the command's name when there is none) or "extra
// operand 'X'" (the first one too many).
void expectOperands(const CommandArguments& arguments, std::size_t least, std::size_t most);
// The operand as a number (parseNumber), or "invalid number 'X'".
std::int32_t numberOperand(std::string_view text);
// The operand as a number that is not negative, named name in "NAME must not be negative".
std::int32_t countOperand(std::string_view text, std::string_view name);
// How many draws a command makes: --count, 1 by default.
std::uint64_t drawCount(const CommandArguments& arguments);
