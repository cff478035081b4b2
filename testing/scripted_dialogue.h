#pragma once

// Test-only: a scripted dialogue to run a tool in, and seeds that force its draws.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "command/command.h"
#include "random/fair_random.h"
#include "random/random_source.h"
#include "shell/options.h"
#include "shell/tool_table.h"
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

    // Runs the command as `vql WORDS...` would, options and all, through the command line and
    // the table of tools, over this console and fair; a refused command line fails the test.
    // What the command throws goes on to the caller.
    void runCommand(std::vector<std::string> words) {
        std::vector<const char*> arguments;
        for (const std::string& word : words) {
            arguments.push_back(word.c_str());
        }
        const CommandLine commandLine = readCommandLine(arguments);
        if (commandLine.action != CommandAction::RunCommand) {
            throw std::logic_error("not a command: " + commandLine.complaint);
        }
        commandLine.tool->oneShot(command, commandLine.arguments);
    }
};
