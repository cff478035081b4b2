#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "random/system_seed.h"

std::uint32_t systemSeed() {
    std::uint32_t seed = 0;
    for (;;) {
        const ssize_t got = getrandom(&seed, sizeof seed, 0);
        if (got == static_cast<ssize_t>(sizeof seed)) {
            return seed;
        }
        if (got < 0 && errno != EINTR) {
            break;
        }
    }
    // A kernel without getrandom: the nanoseconds of the clock and the process number still
    // part runs that start together.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<std::uint32_t>(now) ^ static_cast<std::uint32_t>(now >> 32) ^
           (static_cast<std::uint32_t>(getpid()) * 2654435761u);
}
