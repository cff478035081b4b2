#include <gtest/gtest.h>
#include <windows.h>

#include "random/clocks.h"

namespace {

TEST(WindowsClocks, MillisecondsSinceStartAreTheTickCount) {
    const SystemClocks clocks;
    const DWORD before = GetTickCount();
    const std::uint32_t ticks = clocks.millisecondsSinceStart();
    const DWORD after = GetTickCount();
    // Unsigned differences, so a wrap of the 49-day counter in between does no harm.
    EXPECT_LE(ticks - before, after - before);
}

TEST(WindowsClocks, CalendarSecondsAreTheSystemTime) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // 100-nanosecond steps since 1601-01-01, which is 11644473600 s before 1970-01-01.
    const ULONGLONG steps = (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    const auto seconds = static_cast<std::uint32_t>(steps / 10000000 - 11644473600ULL);
    EXPECT_LE(SystemClocks().calendarSeconds() - seconds, 1u);
}

}  // namespace
