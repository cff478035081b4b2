#pragma once

// Test-only: runs the built vql binary as a user or a script would, and the scratch
// files those runs need.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// Every process a test starts ends by this long after it started, killed if need be: well
// within ctest's timeout, so a hang fails one check instead of the whole test binary.
constexpr std::chrono::seconds childDeadline{30};

// How long vql may take to end once it has been sent a signal that ends it: it ends at once,
// so a few seconds are plenty on a busy machine, and a vql that ignores the signal fails its
// test in seconds.
constexpr std::chrono::seconds endingDeadline{5};

// The most a child may write to any file (RLIMIT_FSIZE), and the most of its output a test
// keeps: a runaway child fails its test instead of filling the disk.
constexpr std::size_t childFileSizeCap = std::size_t{256} << 20;
constexpr std::size_t capturedOutputCap = std::size_t{256} << 20;

// In a child after fork: the limits every child of a test runs under (childFileSizeCap, and
// no core files).
void limitChild();

// Waits for child until deadline, then kills it; returns its wait status and sets timedOut
// when it had to be killed.
int waitForChild(pid_t child, bool& timedOut,
                 std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() +
                                                                  childDeadline);

// Runs command through sh, in a process group of its own, with standard output and error
// going to outPath and the limits of limitChild; the whole group is killed after allowed.
// Returns its exit status, or -1 when it did not exit in time or by itself.
int runShellCommand(const std::string& command, const std::string& outPath,
                    std::chrono::seconds allowed = childDeadline);

// How to run vql. It always starts in a fresh empty directory, so the only song it finds
// is the bundled one the build tree points it to.
struct VqlOptions {
    // Environment entries "NAME=value". The environment holds nothing else but
    // SDL_AUDIODRIVER=dummy, so no test plays through the speakers, unless an entry here
    // names SDL_AUDIODRIVER itself.
    std::vector<std::string> environment;
    // The most address space vql may use (RLIMIT_AS), in bytes; 0 for no limit.
    std::size_t addressSpaceLimit = 0;
    // The largest file vql may write (RLIMIT_FSIZE), in bytes; 0 for childFileSizeCap.
    std::size_t fileSizeLimit = 0;
    // The size of main's stack (RLIMIT_STACK), in bytes; 0 for the system's default.
    std::size_t stackLimit = 0;
    // Signals ignored when vql starts, as nohup or a shell's trap '' arranges.
    std::vector<int> ignoredSignals = {};
    // The arguments after the program name.
    std::vector<std::string> arguments = {};
};

// What a run left behind.
struct VqlRun {
    std::string out;
    std::string err;
    int exitCode = -1;      // -1 when killed by a signal
    int signal = 0;         // the signal that ended it, or 0
    bool timedOut = false;  // whether it was killed at childDeadline
};

// Runs vql with input as its whole standard input (a file, so it ends after the script).
VqlRun runVql(const std::string& input, const VqlOptions& options = {});

// Same, with standard output going to path (for /dev/full and the like).
VqlRun runVqlTo(const std::string& input, const std::string& path, const VqlOptions& options = {});

// Same, with standard output into a pipe whose reading end is already closed.
VqlRun runVqlToClosedPipe(const std::string& input, const VqlOptions& options = {});

// Same, into a pipe that is open but never read, sending signal after the given time; vql is
// killed (timedOut) if it has not ended endingDeadline after the signal.
VqlRun runVqlToStalledPipe(const std::string& input, int signal, int afterMilliseconds);

// Same, with standard input from a pipe that carries input and then filler over and over,
// for as long as vql keeps reading.
VqlRun runVqlOnEndlessInput(const std::string& input, const std::string& filler,
                            const VqlOptions& options = {});

// Same, with standard input a loopback connection that sends sent, then is reset by the other
// end.
VqlRun runVqlOnResetConnection(const std::string& sent, const VqlOptions& options = {});

// Same, with the standard descriptors in closed (0, 1 or 2) closed when vql starts, and the
// given arguments.
VqlRun runVqlWithClosedStreams(const std::string& input, const std::vector<int>& closed,
                               const std::vector<std::string>& arguments = {});

// Same, into a non-blocking pipe that is read slowly, a page every millisecond.
VqlRun runVqlToSlowNonBlockingPipe(const std::string& input);

// The content of a file, at most cap bytes of it; empty when it cannot be read.
std::string readFile(const std::string& path, std::size_t cap = capturedOutputCap);

// Replaces the content of a file with bytes.
void writeFile(const std::string& path, const std::string& bytes);

// A new empty directory below the system's temporary directory. It is removed with
// everything in it when the test process exits.
std::string makeTempDirectory();

// A new empty directory that is removed with everything in it when this goes out of scope.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Input typed at a time, in seconds after the start; or, when signal is not 0, that signal
// sent to vql then instead.
struct Typed {
    double at;
    std::string text;
    int signal = 0;
};

// Runs vql as runVql does, but with standard input from a pipe, typing into it (and sending
// signals) at the given times, then closing it.
VqlRun runVqlTyped(const std::vector<Typed>& typing, const VqlOptions& options = {});

// Runs program (vql as built, unless a copy of it is given) in directory with exactly the
// given environment and the arguments after its name, typing the input into a pipe at the
// given times, then closing it. It is killed if it has not ended 20 s later.
VqlRun runTyped(const std::string& directory, const std::vector<std::string>& environment,
                const std::vector<Typed>& typing, const std::string& program = VQL_BINARY,
                const std::vector<std::string>& arguments = {});

// Runs vql on a pseudo-terminal (no echo, no output translation), with TERM=xterm unless
// options say otherwise, typing input and then an end-of-file character. Standard error
// goes to a file, so out holds only what reached the terminal through standard output.
// When signalAfter is not 0, signal is sent once that many bytes have arrived (and
// secondSignal, if not 0, 20 ms later), and the input is typed without the end-of-file
// character; vql is then killed (timedOut) if it has not ended endingDeadline later.
VqlRun runVqlOnTerminal(const std::string& input, const VqlOptions& options = {},
                        std::size_t signalAfter = 0, int signal = 0, int secondSignal = 0);

// Runs vql on a pseudo-terminal whose output nobody reads, typing input, and sends signal
// after the given time. When trickle is not 0, that many bytes are read from the terminal
// once, 100 ms after the signal, and then nothing again. vql is killed (timedOut) if it has
// not ended within allowed of the signal. out stays empty.
VqlRun runVqlOnStalledTerminal(const std::string& input, int signal, int afterMilliseconds,
                               std::size_t trickle, std::chrono::milliseconds allowed);

// What a run stopped by Ctrl-Z left behind.
struct StoppedRun {
    std::vector<std::size_t> stoppedAt;  // how much had reached the terminal at each stop
    VqlRun run;                          // out holds everything, before and after the stops
};

// Runs vql on a pseudo-terminal as runVqlOnTerminal does, under a small job-control parent
// such as an interactive shell, so that a stop is not discarded: Ctrl-Z is typed once
// stopAfter bytes have arrived; once vql has stopped it is continued in the foreground (as by
// fg), and once continueFor more bytes have arrived Ctrl-Z is typed again, until vql has
// stopped stops times; then lastKeys (Ctrl-C unless given) instead. Everything is over after
// allowed.
StoppedRun runVqlStoppedOnTerminal(const std::string& input, std::size_t stopAfter,
                                   std::size_t continueFor, int stops = 1,
                                   std::chrono::seconds allowed = childDeadline,
                                   const std::string& lastKeys = "\x03");

// What a run that was sent a signal while it worked left behind.
struct SignalledRun {
    VqlRun run;
    std::chrono::milliseconds endedAfter{0};  // from the signal to the end
};

// Runs vql with standard output to outPath (/dev/null, say) and an empty standard input, and
// sends it signal afterMilliseconds after its start; vql is killed (run.timedOut) if it has
// not ended endingDeadline after the signal.
SignalledRun runVqlSignalledWhileWorking(const std::string& outPath, const VqlOptions& options,
                                         int signal, int afterMilliseconds);

// Runs vql with standard output into a pipe that is read until wanted bytes have come or
// allowed has passed since the start, and then closed; vql is killed (timedOut) if it has not
// ended endingDeadline after that. out holds what was read.
VqlRun runVqlReadUntil(std::size_t wanted, std::chrono::milliseconds allowed,
                       const VqlOptions& options);
