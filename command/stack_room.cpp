/*
 * Estimates stack use as the distance from the marked top to a local's address, and throws once
 * that plus stackMargin exceeds the limit.
 */
#include "command/stack_room.h"

#include <cstdint>

#include "command/command.h"

namespace {

// 0 means unmarked, which turns the check off.
std::uintptr_t stackTop = 0;
std::size_t stackLimit = 0;

}  // namespace

void markStackTop(const void* top) {
    stackTop = reinterpret_cast<std::uintptr_t>(top);
    stackLimit = systemStackLimit();
}

void ensureStackRoom() {
    const char here = 0;
    const auto at = reinterpret_cast<std::uintptr_t>(&here);
    // The stack grows down on every system vql runs on.
    if (stackTop != 0 && stackLimit != 0 && at < stackTop &&
        stackTop - at + stackMargin > stackLimit) {
        throw CommandError("too deep to work out within the stack's limit", exitFailure);
    }
}
