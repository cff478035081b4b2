#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The stack the audio thread gets, whatever the process's default (`ulimit -s`) would give:
// enough for the audio library to start, open and decode.
inline constexpr std::size_t audioThreadStackBytes = 1024 * 1024;

// A running thread as startThread hands it out; 0 for none.
using ThreadHandle = std::uintptr_t;

// Runs body on a new thread with a stack of stackBytes. Its handle must be given to
// joinThread or detachThread once. 0, with body never run, when no thread could be made.
ThreadHandle startThread(std::function<void()> body, std::size_t stackBytes);

// Waits for the thread to end.
void joinThread(ThreadHandle thread);

// Leaves the thread to end on its own.
void detachThread(ThreadHandle thread);
