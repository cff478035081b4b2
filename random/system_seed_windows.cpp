#include <windows.h>
// After windows.h, which it needs.
#include <ntsecapi.h>

#include <stdexcept>

#include "random/system_seed.h"

ChaCha20Key systemKey() {
    ChaCha20Key key{};
    // RtlGenRandom (SystemFunction036 of advapi32, a DLL every Windows has).
    if (!RtlGenRandom(key.data(), sizeof key)) {
        throw std::runtime_error("cannot get random bytes from the system");
    }
    return key;
}
