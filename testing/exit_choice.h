#pragma once

// Test-only: how a test leaves the menu, wherever Exit is in it.

#include <string>

#include "shell/tool_table.h"

// The Exit choice and a line end, as a user types them at the menu.
inline std::string typedExit() {
    return std::to_string(exitChoice()) + "\n";
}
