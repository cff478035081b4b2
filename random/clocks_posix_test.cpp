#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>

#include "random/clocks.h"

namespace {

// Milliseconds of a system clock, cut to 32 bits as the seeds are.
std::uint32_t millisecondsOf(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::uint32_t>(std::uint64_t(now.tv_sec) * 1000 +
                                      std::uint64_t(now.tv_nsec) / 1000000);
}

// The list seed counts milliseconds since the system started, as the monotonic clock does:
// not seconds, not microseconds, and not the calendar.
TEST(PosixClocks, MillisecondsSinceStartAreTheMonotonicClock) {
    const std::uint32_t before = millisecondsOf(CLOCK_MONOTONIC);
    const std::uint32_t value = SystemClocks().millisecondsSinceStart();
    const std::uint32_t after = millisecondsOf(CLOCK_MONOTONIC);
    // Unsigned differences, so a wrap of the 32-bit count in between does no harm.
    EXPECT_LE(value - before, after - before) << before << " " << value << " " << after;
}

// The table seed counts whole seconds of the calendar, as time() does.
TEST(PosixClocks, CalendarSecondsAreTheSystemTime) {
    // The system's precise clock, as system_clock reads it: time() reads a coarser one, which
    // can still be in the last second when the precise one is in the next.
    const auto seconds = [] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return static_cast<std::uint32_t>(now.tv_sec);
    };
    const std::uint32_t before = seconds();
    const std::uint32_t value = SystemClocks().calendarSeconds();
    const std::uint32_t after = seconds();
    EXPECT_LE(value - before, after - before) << before << " " << value << " " << after;
}

}  // namespace
