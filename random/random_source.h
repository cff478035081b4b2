#pragma once

#include <cstdint>

// The program's one pseudo-random generator: a linear congruential generator with 15-bit
// outputs. Every tool draws from the same instance, so what one tool draws or seeds shapes
// what the next one sees; the exact sequence is part of the program's behaviour.
class RandomSource {
  public:
    // The largest value next() returns.
    static constexpr std::uint32_t maxValue = 0x7FFF;

    // Restarts the sequence from value.
    void seed(std::uint32_t value) { state_ = value; }

    // Advances the state and returns a value from 0 to 32767.
    std::uint32_t next() {
        state_ = state_ * 214013u + 2531011u;
        return (state_ >> 16) & maxValue;
    }

    // A value from 0 to bound - 1; bound must be at least 1 and at most 2^32. Up to 32768
    // this is next() modulo bound, one value per draw. Above that a single value cannot
    // reach the whole range, so three successive values, the first one highest, make one
    // 45-bit value that is taken modulo bound.
    std::uint64_t draw(std::uint64_t bound) {
        if (bound <= maxValue + 1) {
            return next() % static_cast<std::uint32_t>(bound);
        }
        std::uint64_t wide = next();
        wide = (wide << 15) | next();
        wide = (wide << 15) | next();
        return wide % bound;
    }

  private:
    std::uint32_t state_ = 1;
};

// Draws below one fixed bound again and again, each draw giving exactly what
// RandomSource::draw(bound) gives, for loops that draw millions of values: the division by
// the bound is turned into a multiplication once, up front.
class RepeatedDraw {
  public:
    // bound: as for RandomSource::draw.
    explicit RepeatedDraw(std::uint64_t bound)
        : bound_(bound),
          // ceil(2^32 / bound). With values and bounds below 2^16 the quotient it gives
          // is exact: its error stays below 2^15 / 2^32, less than 1 / bound.
          reciprocal_(bound <= RandomSource::maxValue + 1
                          ? ((std::uint64_t{1} << 32) + bound - 1) / bound
                          : 0) {}

    // The next draw from random below the bound.
    std::uint64_t operator()(RandomSource& random) const {
        return reciprocal_ == 0 ? random.draw(bound_) : remainder(random.next());
    }

    // value modulo the bound, for a value from next() and a bound up to 32768.
    std::uint64_t remainder(std::uint64_t value) const {
        return value - ((value * reciprocal_) >> 32) * bound_;
    }

  private:
    std::uint64_t bound_;
    std::uint64_t reciprocal_;
};
