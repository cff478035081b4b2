/*
 * Takes the milliseconds since start from Windows itself.
 */
#include <windows.h>

#include "random/clocks.h"

std::uint32_t SystemClocks::millisecondsSinceStart() const {
    // Already 32 bits wide; wraps to 0 after about 49.7 days.
    return GetTickCount();
}
