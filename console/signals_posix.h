#pragma once

#include "console/signals.h"

// A descriptor that becomes readable when a signal is recorded; -1 before installation.
int signalWakeFd();

// Empties the wake-up descriptor once a wait has noticed it; what was recorded stays so.
void clearSignalWake();
