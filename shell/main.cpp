#include <cstdio>
#include <cstdlib>
#include <new>
#include <span>

#include "console/colour_back_ends.h"
#include "console/signals.h"
#include "console/streams.h"
#include "shell/options.h"
#include "shell/shell.h"
#include "sound/background_song.h"

int main(int argc, char* argv[]) {
    reopenClosedStandardStreams();
    const CommandLine commandLine =
        readCommandLine(std::span<const char* const>(argv, argc > 0 ? argc : 1).subspan(1));
    if (commandLine.action == CommandAction::Unrecognized) {
        std::fputs(unrecognizedText(commandLine.unrecognized).c_str(), stderr);
        return 2;
    }

    installSignalHandlers();
    Console console(standardInput(), standardOutput(), standardOutputColours());
    RandomSource random;
    SystemClocks clocks;
    ToolContext context{console, random, clocks};

    int status = EXIT_SUCCESS;
    try {
        if (commandLine.action == CommandAction::ShowHelp) {
            console.printText(helpText());
        } else if (commandLine.action == CommandAction::ShowVersion) {
            console.printText(versionText());
        } else if (commandLine.music) {
            startBackgroundSong();
            runDialogue(context, keepBackgroundSongPlaying);
        } else {
            runDialogue(context, [] {});
        }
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
