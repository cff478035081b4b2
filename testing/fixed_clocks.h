#pragma once

// Test-only: clocks that read whatever the test sets.

#include <cstdint>

#include "random/clocks.h"

// Clocks that read whatever the test sets.
class FixedClocks : public Clocks {
  public:
    std::uint32_t calendarSeconds() const override { return seconds; }
    std::uint32_t millisecondsSinceStart() const override { return milliseconds; }
    std::uint32_t seconds = 1;
    std::uint32_t milliseconds = 1;
};
