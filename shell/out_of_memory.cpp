#include <cstdlib>
#include <string_view>

#include "console/streams.h"
#include "shell/shell.h"

int reportOutOfMemory(Console& console) {
    try {
        console.finish();
    } catch (const OutputError&) {
        // Running out of memory is what ended the program; that is the one thing to report.
    }
    return reportOutOfMemory();
}

int reportOutOfMemory() {
    // Straight to standard error: nothing on this path may need memory.
    constexpr std::string_view message = "vql: out of memory\n";
    writeStandardErrorDirectly(message);
    return EXIT_FAILURE;
}
