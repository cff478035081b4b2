#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "command/command.h"

// The rules one-shot commands read their arguments by. Every number on the command line,
// an operand or an option's value, is read by one rule, strtol's: optional whitespace, an
// optional sign, decimal digits, and nothing after them.

// A signed 64-bit number by that rule; empty when text is anything else or out of range.
std::optional<std::int64_t> parseSigned(std::string_view text);
// A number by that rule with no '-', at most maximum; empty when text is anything else.
std::optional<std::uint64_t> parseUnsigned(std::string_view text, std::uint64_t maximum);

// The words every command refuses with, so that each says the same thing the same way.

// text in the quotes complaints put around what was typed: 'text'.
std::string quoted(std::string_view text);
// "invalid WHAT 'TEXT'".
std::string invalidText(std::string_view what, std::string_view text);
// The refusal "invalid WHAT 'TEXT'" (status exitUsage).
CommandError invalid(std::string_view what, std::string_view text);
// The refusal "NAME must be at least LEAST".
CommandError mustBeAtLeast(std::string_view name, std::int64_t least);
// The refusal "NAME must be at most MOST".
CommandError mustBeAtMost(std::string_view name, std::int64_t most);
// The refusal "NAME must not be negative".
CommandError mustNotBeNegative(std::string_view name);
// The refusal "LARGER must be greater than SMALLER".
CommandError mustBeGreater(std::string_view larger, std::string_view smaller);

// Refuses fewer than least or more than most operands, in GNU's words: "missing operand after
// 'X'", naming the missing ones where the usage (operandNames) names them ("missing MAX
// operand after 'X'", "missing MAX, COLUMNS and ROWS operands after 'X'"; X the last argument
// given, the command's name when there is none), or "extra operand 'X'" (the first one too
// many).
void expectOperands(const CommandArguments& arguments, std::size_t least, std::size_t most);
// The operand as a signed 64-bit number (parseSigned), or "invalid number 'X'".
std::int64_t numberOperand(std::string_view text);
// The operand as a number within a 32-bit int that is not negative, named name in "NAME
// must not be negative"; "invalid number 'X'" when it is no such number.
std::int32_t countOperand(std::string_view text, std::string_view name);
// How many draws a command makes: --count (the smallest, when it is given more than once), 1
// by default.
std::uint64_t drawCount(const CommandArguments& arguments);
