#pragma once

#include <string>
#include <string_view>

// The completion script for a shell ("bash", "zsh" or "fish"), made from the table of tools
// and its options: it offers the commands and help, each command's own options (all of them
// before a command), the commands after help, the choices an operand spells out (direction's
// kinds) and files for an option whose value is a FILE. Empty for any other shell.
std::string completionScript(std::string_view shell);
