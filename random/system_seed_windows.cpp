#include <windows.h>
// After windows.h, which it needs.
#include <ntsecapi.h>

#include "random/system_seed.h"

std::uint32_t systemSeed() {
    std::uint32_t seed = 0;
    // RtlGenRandom (SystemFunction036 of advapi32, a DLL every Windows has). Should it ever
    // fail, the tick counter and the process number still part runs that start together.
    if (!RtlGenRandom(&seed, sizeof seed)) {
        seed = GetTickCount() ^ (GetCurrentProcessId() * 2654435761u);
    }
    return seed;
}
