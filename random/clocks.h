#pragma once

#include <cstdint>

// The two clocks the tools seed from, behind a seam so tests can fix them.
class Clocks {
  public:
    virtual ~Clocks() = default;
    // Whole seconds since 1970-01-01 00:00:00 UTC, modulo 2^32.
    virtual std::uint32_t calendarSeconds() const = 0;
    // Milliseconds since the system started, modulo 2^32.
    virtual std::uint32_t millisecondsSinceStart() const = 0;
};

// The machine's real clocks: the system clock and the monotonic clock.
class SystemClocks : public Clocks {
  public:
    std::uint32_t calendarSeconds() const override;
    std::uint32_t millisecondsSinceStart() const override;
};
