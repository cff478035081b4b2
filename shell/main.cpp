#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "command/command_arguments.h"
#include "command/stack_room.h"
#include "console/arguments.h"
#include "console/colour_back_ends.h"
#include "console/signals.h"
#include "console/streams.h"
#include "random/fair_random.h"
#include "random/seed.h"
#include "random/system_seed.h"
#include "shell/completions.h"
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

// The one way vql tells why it did not succeed: "vql: " and the complaint on standard error,
// for a usage error the pointer to the help after it (the command's, given its tool); returns the
// status to exit with. A complaint is one line of a terminal: one that would run past a few
// thousand characters (an argument pasted by mistake, say) ends in "..." there.
int complain(const std::string& complaint, int status, const Tool* tool) {
    char text[4096];
    const std::string hint = status == exitUsage ? tryHelpText(tool) : std::string();
    const int length = std::snprintf(text, sizeof text, "vql: %.3000s%s\n%.*s", complaint.c_str(),
                                     complaint.size() > 3000 ? "..." : "",
                                     static_cast<int>(hint.size()), hint.data());
    writeStandardErrorDirectly(std::string_view(
        text, std::min(static_cast<std::size_t>(std::max(length, 0)), sizeof text - 1)));
    return status;
}

// Sends the console's pending output and the default colour, if it can still be written.
void sendWhatIsPending(Console& console) {
    try {
        console.finish();
    } catch (const OutputError&) {
        console.restoreColoursWithoutWriting();
    }
}

// Whether an unseeded command says the key it drew: --print-seed, or VQL_PRINT_SEED set and
// not empty, for a script that always wants it.
bool printsSeed(const CommandLine& commandLine) {
    const std::optional<std::string> variable = environmentVariable("VQL_PRINT_SEED");
    return commandLine.printSeed || (variable && !variable->empty());
}

// A one-shot command, drawing from a key the system gives unless the user gave a seed, so
// that a script's runs differ however close together they start. A drawn key is said on
// standard error, when asked, before anything is drawn, so that a run cut short can be
// replayed too.
void runCommand(Console& console, const CommandLine& commandLine) {
    const ChaCha20Key key = commandLine.seed ? commandLine.seed->key : systemKey();
    if (!commandLine.seed && printsSeed(commandLine)) {
        writeStandardErrorDirectly("vql: seed " + keySeedSpelling(key) + "\n");
    }
    FairRandom random(key);
    CommandContext context{console, random, standardOutputIsUtf8Terminal()};
    commandLine.tool->oneShot(context, commandLine.arguments);
}

// The dialogue's song: none without music (--no-music, VQL_NO_MUSIC); the file --song names,
// else the one VQL_SONG names (when set and not empty), else the one found. A named file that
// cannot be the song is said on standard error, in one line, and the dialogue goes on without
// music.
std::filesystem::path dialogueSong(const CommandLine& commandLine, bool music) {
    if (!music) {
        return {};
    }
    std::string named = commandLine.song.value_or("");
    if (!commandLine.song) {
        named = environmentVariable("VQL_SONG").value_or("");
        if (named.empty()) {
            return findSong(songCandidates());
        }
    }
    const std::filesystem::path file = pathFromText(named);
    const std::string problem = songFileProblem(file);
    if (!problem.empty()) {
        complain("cannot play the song " + ::quoted(named) + ": " + problem, exitSuccess, nullptr);
        return {};
    }
    return file;
}

int runProgram(int argc, char* argv[]) {
    const char top = 0;
    markStackTop(&top);
    endProgramWhenMemoryRunsOut(nullptr);
    reopenClosedStandardStreams();
    const ProgramArguments arguments(argc, argv);
    const CommandLine commandLine = readCommandLine(arguments.afterName());
    if (commandLine.action == CommandAction::Unrecognized) {
        return complain(commandLine.complaint, exitUsage, commandLine.tool);
    }

    installSignalHandlers();
    Console console(standardInput(), standardOutput(), standardOutputColours());
    endProgramWhenMemoryRunsOut(&console);

    // The song exists for the dialogue alone; a command never looks for it. VQL_NO_MUSIC in
    // the environment turns it off as --no-music does.
    std::optional<BackgroundSong> song;
    if (commandLine.action == CommandAction::RunDialogue) {
        const bool music = commandLine.music && musicAllowed(std::getenv("VQL_NO_MUSIC"));
        song.emplace(dialogueSong(commandLine, music), platformAudioBackEnd, songStartDelay);
        if (music) {
            prepareAudioLibrary();
        }
        setBeforeDying([&song] { song->close(songClosingBound); });
    }

    int status = exitSuccess;
    try {
        switch (commandLine.action) {
            case CommandAction::ShowHelp:
                console.printText(commandLine.helpOfHelp        ? helpCommandHelpText()
                                  : commandLine.tool != nullptr ? commandHelpText(*commandLine.tool)
                                                                : std::string(helpText()));
                break;
            case CommandAction::PrintCompletion:
                console.printText(completionScript(commandLine.shell));
                break;
            case CommandAction::ShowVersion:
                console.printText(versionText());
                break;
            case CommandAction::RunCommand:
                runCommand(console, commandLine);
                break;
            case CommandAction::RunDialogue: {
                RandomSource random;
                if (commandLine.seed) {
                    // readCommandLine lets the dialogue have only numbers of 32 bits.
                    random.seed(static_cast<std::uint32_t>(*commandLine.seed->number));
                }
                SystemClocks clocks;
                ToolContext context{console, random, clocks, !commandLine.seed.has_value()};
                runDialogue(context, [&song] { song->keepPlaying(); });
                break;
            }
            case CommandAction::Unrecognized:
                break;
        }
        console.finish();
    } catch (const CommandError& error) {
        status = complain(error.what(), error.status, commandLine.tool);
    } catch (const InputError& error) {
        // What was produced before the input failed is still sent.
        sendWhatIsPending(console);
        status = complain(std::string("read error: ") + error.what(), exitFailure, nullptr);
    } catch (const OutputError& error) {
        console.restoreColoursWithoutWriting();
        status = complain(error.what(), exitFailure, nullptr);
    } catch (const std::runtime_error& error) {
        // The system refused what vql cannot work without (random bytes for a key).
        sendWhatIsPending(console);
        status = complain(error.what(), exitFailure, nullptr);
    }

    // The dialogue has decided how the program ends; the song only gets a short while to
    // close, and a signal that came meanwhile still ends the program.
    const bool songClosed = !song || song->close(songClosingBound);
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
    return runProgram(argc, argv);
}
