#include <chrono>

#include "random/clocks.h"

std::uint32_t SystemClocks::millisecondsSinceStart() const {
    // On Linux the steady clock counts from boot, which is what a tick counter gives.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
