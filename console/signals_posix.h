#pragma once

#include "console/signals.h"

// A descriptor that becomes readable when a signal is recorded; -1 before installation.
int signalWakeFd();

// Empties the wake-up descriptor once a wait has noticed it; what was recorded stays so.
void clearSignalWake();

// From now on, a call of the calling thread that blocks (a write to a reader that has stopped
// reading, say) comes back within about 10 ms, with EINTR or with what it had done so far.
// For a program that is ending: nothing it waits for afterwards waits long.
void interruptBlockingCalls();
