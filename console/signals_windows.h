#pragma once

#include <windows.h>

#include "console/signals.h"

// The control handler that installSignalHandlers registers: records Ctrl-C (as SIGINT),
// Ctrl-Break (SIGBREAK) or the console going away (SIGTERM) and wakes the main thread out of
// a read or write it is blocked in, until it ends the process. Always returns TRUE.
BOOL WINAPI handleControlEvent(DWORD event);
