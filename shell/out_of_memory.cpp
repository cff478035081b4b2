#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "shell/shell.h"

int reportOutOfMemory(Console& console) {
    try {
        console.finish();
    } catch (const OutputError&) {
        // Running out of memory is what ended the program; that is the one thing to report.
    }
    // Straight to the descriptor: nothing on this path may need memory.
    constexpr std::string_view message = "vql: out of memory\n";
    [[maybe_unused]] const auto ignored = write(STDERR_FILENO, message.data(), message.size());
    return EXIT_FAILURE;
}
