#pragma once

#include <cstddef>

// Deep dice are read, rolled and worked out by recursion, so a stack smaller than the usual
// (ulimit -s, or a thread's) could run out before the nesting limits are reached. A command
// asks for room before each step deeper, and is refused, not ended by the system, when the
// stack it was given cannot hold the step.

// Marks the top of the main thread's stack: main calls it once, with the address of one of
// its own variables, before any command runs. Unmarked, ensureStackRoom never refuses.
void markStackTop(const void* top);

// Throws CommandError "too deep to work out within the stack's limit" (exitFailure) when
// less than stackMargin bytes are left below the caller on the main thread's stack.
void ensureStackRoom();

// What a step deeper may take at most, with the work it does before the next one.
inline constexpr std::size_t stackMargin = 64 * 1024;

// The bytes the system lets the main thread's stack grow to; 0 when there is no limit.
std::size_t systemStackLimit();
