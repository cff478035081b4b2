#pragma once

#include <cstddef>
#include <functional>

// The stack the audio thread gets, whatever the process's default (`ulimit -s`) would give:
// enough for the audio library to start, open and decode.
inline constexpr std::size_t audioThreadStackBytes = 1024 * 1024;

// Runs body on a new detached thread with a stack of stackBytes; the thread ends when body
// returns. False, with body never run, when no thread could be made.
bool startDetachedThread(std::function<void()> body, std::size_t stackBytes);
