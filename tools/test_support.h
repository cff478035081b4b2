#pragma once

// Test-only seams for the tools: fixed clocks and a scripted dialogue to run a tool in.

#include <cstdint>

#include "console/test_support.h"
#include "random/clocks.h"
#include "random/random_source.h"
#include "tools/tools.h"

// Clocks that read whatever the test sets.
class FixedClocks : public Clocks {
  public:
    std::uint32_t calendarSeconds() const override { return seconds; }
    std::uint32_t millisecondsSinceStart() const override { return milliseconds; }
    std::uint32_t seconds = 1;
    std::uint32_t milliseconds = 1;
};

// A seed from which the first draw below bound is index (below bound), to force a tool's
// draw to every entry of its table in turn.
inline std::uint32_t seedForFirstDraw(std::uint64_t index, std::uint64_t bound) {
    for (std::uint32_t seed = 0;; ++seed) {
        RandomSource random;
        random.seed(seed);
        if (random.draw(bound) == index) {
            return seed;
        }
    }
}

// A console over a script, with the random source in its start-up state.
struct ScriptedDialogue : ScriptedConsole {
    using ScriptedConsole::ScriptedConsole;

    RandomSource random;
    FixedClocks clocks;
    ToolContext context{console, random, clocks};
};
