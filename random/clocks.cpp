/*
 * Reads calendar time portably through std::chrono.
 */
#include "random/clocks.h"

#include <chrono>

std::uint32_t SystemClocks::calendarSeconds() const {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // floor, unlike duration_cast, rounds down before 1970 too.
    return static_cast<std::uint32_t>(std::chrono::floor<std::chrono::seconds>(now).count());
}
