#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <span>
#include <string>

#include "console/colour_back_ends.h"
#include "console/signals.h"
#include "console/streams.h"
#include "random/fair_random.h"
#include "random/system_seed.h"
#include "shell/options.h"
#include "shell/shell.h"
#include "shell/tool_table.h"
#include "sound/background_song.h"
#include "sound/song_files.h"

namespace {

// How long the end of the program waits for a playing song to stop and close.
constexpr std::chrono::milliseconds songClosingBound{200};
// How long after the first menu the audio library is loaded and started. A run that is
// over by then (a script, `printf '9\n' | vql`) never loads it, and one that is busy (a
// long table) does not share its first moments with it; nobody hears the difference.
constexpr std::chrono::milliseconds songStartDelay{50};

int runProgram(int argc, char* argv[]) {
    reopenClosedStandardStreams();
    const CommandLine commandLine =
        readCommandLine(std::span<const char* const>(argv, argc > 0 ? argc : 1).subspan(1));
    if (commandLine.action == CommandAction::Unrecognized) {
        std::fputs(commandLine.complaint.c_str(), stderr);
        std::fwrite(tryHelpText().data(), 1, tryHelpText().size(), stderr);
        return 2;
    }

    installSignalHandlers();
    Console console(standardInput(), standardOutput(), standardOutputColours());
    RandomSource random;
    if (commandLine.seed) {
        // The menu takes only seeds within its generator's 32 bits (readCommandLine).
        random.seed(static_cast<std::uint32_t>(*commandLine.seed));
    }
    SystemClocks clocks;
    ToolContext context{console, random, clocks, !commandLine.seed.has_value()};

    const bool music = commandLine.action == CommandAction::RunDialogue && commandLine.music;
    BackgroundSong song(music ? findSong(songCandidates()) : std::filesystem::path(),
                        platformAudioBackEnd, songStartDelay);
    if (music) {
        prepareAudioLibrary();
    }
    setBeforeDying([&song] { song.close(songClosingBound); });

    int status = EXIT_SUCCESS;
    try {
        if (commandLine.action == CommandAction::ShowHelp) {
            console.printText(helpText());
        } else if (commandLine.action == CommandAction::ShowVersion) {
            console.printText(versionText());
        } else if (commandLine.action == CommandAction::RunCommand) {
            // A script's runs must differ, however close together they start, unless seeded.
            FairRandom fair(commandLine.seed ? FairRandom::keyFromSeed(*commandLine.seed)
                                             : systemKey());
            CommandContext commandContext{console, fair};
            commandLine.tool->oneShot(commandContext, commandLine.arguments);
        } else {
            runDialogue(context, [&song] { song.keepPlaying(); });
        }
        console.finish();
    } catch (const CommandError& error) {
        std::fprintf(stderr, "vql: %s\n", error.what());
        if (error.status == 2) {
            std::fwrite(tryHelpText().data(), 1, tryHelpText().size(), stderr);
        }
        status = error.status;
    } catch (const OutputError& error) {
        console.restoreColoursWithoutWriting();
        writeStandardErrorDirectly(std::string("vql: ") + error.what() + "\n");
        status = EXIT_FAILURE;
    } catch (const std::bad_alloc&) {
        status = reportOutOfMemory(console);
    } catch (const std::runtime_error& error) {
        // The system refused what vql cannot work without (random bytes for a key).
        console.finish();
        std::fprintf(stderr, "vql: %s\n", error.what());
        status = EXIT_FAILURE;
    }

    // The dialogue has decided how the program ends; the song only gets a short while to
    // close, and a signal that came meanwhile still ends the program.
    const bool songClosed = song.close(songClosingBound);
    setBeforeDying(nullptr);
    // From here a signal ends the program at once, as it would any other; one that came
    // before is still pending.
    restoreDefaultSignalActions();
    if (const int signal = pendingSignal(); signal != 0) {
        dieOfSignal(signal);
    }
    if (!songClosed) {
        // The audio thread is still inside the library: leave without it, and without the
        // destructors that would pull the library down under it. All output is sent.
        std::_Exit(status);
    }
    return status;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Memory can run out before the dialogue's own handler is in place too: the console's
    // buffers are the first big allocation.
    try {
        return runProgram(argc, argv);
    } catch (const std::bad_alloc&) {
        return reportOutOfMemory();
    }
}
