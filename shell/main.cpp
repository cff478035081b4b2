#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "console/signals.h"
#include "console/streams.h"
#include "console/terminal.h"
#include "shell/shell.h"
#include "sound/background_song.h"

int main() {
    reopenClosedStandardStreams();
    installSignalHandlers();
    FdInput input(STDIN_FILENO);
    FdOutput output(STDOUT_FILENO);
    Console console(
        input, output,
        terminal::wantsColour(STDOUT_FILENO, std::getenv("NO_COLOR"), std::getenv("TERM")));
    RandomSource random;
    SystemClocks clocks;
    ToolContext context{console, random, clocks};

    startBackgroundSong();
    int status = EXIT_SUCCESS;
    try {
        runDialogue(context, keepBackgroundSongPlaying);
        console.finish();
    } catch (const OutputError& error) {
        std::fprintf(stderr, "vql: %s\n", error.what());
        status = EXIT_FAILURE;
    } catch (const std::bad_alloc&) {
        status = reportOutOfMemory(console);
    }
    finishBackgroundSong();
    return status;
}
