#pragma once

#include <span>
#include <string>
#include <vector>

// The arguments after the program's name as UTF-8, from the UTF-16 ones the system gives
// (without the program's name); "/?" alone, or after the first argument and before a "--",
// becomes "--help". An unpaired surrogate becomes U+FFFD.
std::vector<std::string> utf8Arguments(std::span<const wchar_t* const> wide);
