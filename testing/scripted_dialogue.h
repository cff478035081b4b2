#pragma once

// Test-only: a scripted dialogue to run a tool in, and seeds that force its draws.

#include <cstdint>

#include "random/fair_random.h"
#include "random/random_source.h"
#include "testing/fixed_clocks.h"
#include "testing/scripted_console.h"
#include "tools/tools.h"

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

// A console over a script, with the dialogue's random source in its start-up state, and
// the commands' one at seed 0.
struct ScriptedDialogue : ScriptedConsole {
    using ScriptedConsole::ScriptedConsole;

    RandomSource random;
    FixedClocks clocks;
    ToolContext context{console, random, clocks};
    FairRandom fair{FairRandom::keyFromSeed(0)};
    CommandContext command{console, fair};
};
