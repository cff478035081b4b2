#pragma once

// Test-only: runs the built vql binary as a user or a script would.

#include <string>
#include <vector>

// How to run vql.
struct VqlOptions {
    // Working directory; empty means a fresh empty directory, so no song is found.
    std::string directory;
    // Extra environment entries "NAME=value". The environment starts empty but for
    // SDL_AUDIODRIVER=dummy, so no test ever plays through the speakers.
    std::vector<std::string> environment;
};

// What a run left behind.
struct VqlRun {
    std::string out;
    std::string err;
    int exitCode = -1;  // -1 when killed by a signal
    int signal = 0;     // the signal that ended it, or 0
};

// Runs vql with input as its whole standard input (a file, so it ends after the script).
VqlRun runVql(const std::string& input, const VqlOptions& options = {});

// Same, with standard output going to path (for /dev/full and the like).
VqlRun runVqlTo(const std::string& input, const std::string& path,
                const VqlOptions& options = {});

// A new empty directory below the system's temporary directory.
std::string makeTempDirectory();
