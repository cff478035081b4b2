#pragma once

#include <windows.h>

#include "console/signals.h"

// The control handler that installSignalHandlers registers: records Ctrl-C (as SIGINT),
// Ctrl-Break (SIGBREAK) or the console going away (SIGTERM), the first of them if several
// come, and keeps waking the main thread out of any read or write it is blocked in, every
// 10 ms until the main thread has ended (or the process); then returns TRUE. Once
// restoreDefaultSignalActions has been called, returns FALSE at once instead, so that the
// system's own handler ends the process.
BOOL WINAPI handleControlEvent(DWORD event);
