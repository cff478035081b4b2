// The signal handlers in a child process of their own: a signal is only recorded while they
// are installed, and ends the process at once after the default actions are back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/signals.h"
#include "console/streams_posix.h"
#include "testing/test_process.h"

namespace {

// Long enough for any child here to do what it is asked; a child that has not ended by then
// is stuck.
constexpr std::chrono::seconds childAllowance{5};

// How child ended, waiting for it at most childAllowance: "exit N", "signal N", "stopped N"
// or "still running". A child that stopped or is still running is killed.
std::string endingOf(pid_t child) {
    const auto deadline = std::chrono::steady_clock::now() + childAllowance;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG | WUNTRACED);
        if (done == child) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            return "no child";
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return "still running";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFSTOPPED(status)) {
        const std::string ending = "stopped " + std::to_string(WSTOPSIG(status));
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return ending;
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status));
    }
    return "exit " + std::to_string(WEXITSTATUS(status));
}

// In a child after fork: every signal back to its default action and unblocked, whatever
// the test process arranged for itself, in a process group of its own (so that a stop is
// not discarded), under the limits of every test child.
void startAfresh() {
    limitChild();
    setpgid(0, 0);
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        std::signal(signal, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Whether the program can take signal over at all: the system keeps a few for itself.
bool catchable(int signal) {
    struct sigaction current = {};
    return signal != SIGKILL && signal != SIGSTOP && sigaction(signal, nullptr, &current) == 0;
}

// The exit status of a child whose handlers asked for a stop.
constexpr int stopRequestedStatus = 100;

// How a child ended that, with or without the handlers installed, waits until the test has
// sent it signal from this process: with the handlers, it exits with the signal they
// recorded (0 for none, stopRequestedStatus for a stop request).
std::string endingOfSent(int signal, bool handlers) {
    int ready[2];
    int go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) {
        return "no pipe";
    }
    const pid_t child = fork();
    if (child == 0) {
        startAfresh();
        if (handlers) {
            installSignalHandlers();
        }
        close(ready[0]);
        close(go[1]);
        [[maybe_unused]] const auto told = write(ready[1], "r", 1);
        char byte = 0;
        while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
        }
        _exit(!handlers ? 0 : stopRequested() ? stopRequestedStatus : pendingSignal());
    }
    close(ready[1]);
    close(go[0]);
    // A child that the signal ended must not end the test too when told to go.
    std::signal(SIGPIPE, SIG_IGN);
    char byte = 0;
    if (read(ready[0], &byte, 1) == 1) {
        kill(child, signal);
        // The child cannot see this byte before the signal: a signal sent to a process with
        // one thread is acted on before its read comes back.
        [[maybe_unused]] const auto told = write(go[1], "g", 1);
    }
    close(ready[0]);
    close(go[1]);
    return endingOf(child);
}

// Every signal the system has is tried: which ones end a program by default is found out on
// a child without handlers, not taken from a list.
TEST(SignalHandlers, EverySignalThatWouldEndTheProgramIsRecordedInstead) {
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        if (!catchable(signal)) {
            continue;
        }
        const std::string byDefault = endingOfSent(signal, false);
        std::string expected = byDefault;
        if (signal == SIGTSTP) {
            expected = "exit " + std::to_string(stopRequestedStatus);
        } else if (signal == SIGXFSZ) {
            // Ignored: a write past the file-size limit fails instead.
            expected = "exit 0";
        } else if (byDefault == "signal " + std::to_string(signal)) {
            expected = "exit " + std::to_string(signal);
        }
        const char* const name = sigabbrev_np(signal);
        EXPECT_EQ(endingOfSent(signal, true), expected)
            << "SIG" << (name != nullptr ? name : std::to_string(signal).c_str());
    }
}

// A fault inside the program is not something to record: it ends the program at once, as it
// would have without the handlers (and with a core dump where the system makes one).
TEST(SignalHandlers, ARealFaultKeepsItsDefaultEnd) {
    enum class Fault { NullWrite, DivisionByZero, TrapInstruction, Abort, Raise };
    struct Case {
        Fault fault;
        int signal;
        bool underSanitizers;  // false where the sanitizers take the fault over and report it
    };
    const Case cases[] = {
        {Fault::NullWrite, SIGSEGV, false},     {Fault::DivisionByZero, SIGFPE, false},
        {Fault::TrapInstruction, SIGILL, true}, {Fault::Abort, SIGABRT, true},
        {Fault::Raise, SIGTRAP, true},          {Fault::Raise, SIGSYS, true},
        {Fault::Raise, SIGBUS, false},
    };
    for (const Case& c : cases) {
#ifdef VQL_SANITIZED
        if (!c.underSanitizers) {
            continue;
        }
#endif
        const pid_t child = fork();
        if (child == 0) {
            startAfresh();
            installSignalHandlers();
            // Where the compiler cannot see the values, so the faults are made as written.
            volatile std::uintptr_t address = 0;
            volatile int zero = 0;
            volatile int some = 7;
            switch (c.fault) {
                case Fault::NullWrite:
                    *reinterpret_cast<volatile int*>(address) = 1;
                    break;
                case Fault::DivisionByZero:
                    zero = some / zero;
                    break;
                case Fault::TrapInstruction:
                    __builtin_trap();
                case Fault::Abort:
                    std::abort();
                case Fault::Raise:
                    std::raise(c.signal);
                    break;
            }
            _exit(pendingSignal() == 0 ? 0 : 1);
        }
        EXPECT_EQ(endingOf(child), "signal " + std::to_string(c.signal)) << sigabbrev_np(c.signal);
    }
}

// Two signals that arrive together, as when both are sent while the program is busy
// elsewhere: the first decides, although the system starts both handlers at once.
TEST(SignalHandlers, OfTwoSignalsThatArriveTogetherTheFirstIsRecorded) {
    struct Case {
        int first;
        int second;
    };
    for (const Case c : {Case{SIGINT, SIGTERM}, Case{SIGHUP, SIGTERM}, Case{SIGINT, SIGRTMIN}}) {
        const pid_t child = fork();
        if (child == 0) {
            startAfresh();
            installSignalHandlers();
            sigset_t both;
            sigemptyset(&both);
            sigaddset(&both, c.first);
            sigaddset(&both, c.second);
            sigprocmask(SIG_BLOCK, &both, nullptr);
            std::raise(c.first);
            std::raise(c.second);
            sigprocmask(SIG_UNBLOCK, &both, nullptr);
            _exit(pendingSignal());
        }
        EXPECT_EQ(endingOf(child), "exit " + std::to_string(c.first)) << c.first << " " << c.second;
    }
}

// Output still in the console's buffer when a signal ends the program, or when Ctrl-Z stops
// it, goes out first, with the default colour after it.
TEST(SignalHandlers, PendingOutputIsSentBeforeTheProgramEndsOrStops) {
    struct Case {
        int signal;
        std::string ending;
    };
    for (const Case& c : {Case{SIGTERM, "signal " + std::to_string(SIGTERM)},
                          Case{SIGPWR, "signal " + std::to_string(SIGPWR)},
                          Case{SIGTSTP, "stopped " + std::to_string(SIGTSTP)}}) {
        int input[2];
        int output[2];
        ASSERT_EQ(pipe(input), 0);
        ASSERT_EQ(pipe(output), 0);
        const pid_t child = fork();
        if (child == 0) {
            startAfresh();
            installSignalHandlers();
            close(input[1]);
            close(output[0]);
            FdInput in(input[0]);
            FdOutput out(output[1]);
            Console console(in, out, true);
            console.setColour(ConsoleColour::Result);
            console.printText("pending");
            std::raise(c.signal);
            // Nothing is typed: the read would wait, so the console first sends what it has.
            std::int32_t number = 0;
            console.readNumber(number);
            _exit(0);
        }
        close(input[0]);
        close(output[1]);
        EXPECT_EQ(endingOf(child), c.ending) << c.signal;
        // The child is gone by now, so the pipe holds all it wrote.
        char buffer[256];
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0),
                  "\x1b[92mpending\x1b[39m")
            << c.signal;
        close(input[1]);
        close(output[0]);
    }
}

// Long work that reads and writes nothing but calls attendToSignals: a signal ends it, and a
// stop stops it, as a read would, with the console's output and colour sent first; without a
// console, it ends or stops all the same.
TEST(SignalHandlers, LongWorkThatAttendsEndsOrStopsAsAReadWould) {
    for (const bool withConsole : {true, false}) {
        for (const int signal : {SIGTERM, SIGTSTP}) {
            int output[2];
            ASSERT_EQ(pipe(output), 0);
            const pid_t child = fork();
            if (child == 0) {
                startAfresh();
                installSignalHandlers();
                close(output[0]);
                FdInput in(STDIN_FILENO);
                FdOutput out(output[1]);
                std::optional<Console> console;
                if (withConsole) {
                    console.emplace(in, out, true);
                    console->setColour(ConsoleColour::Result);
                    console->printText("pending");
                }
                std::raise(signal);
                for (;;) {
                    attendToSignals();
                }
            }
            close(output[1]);
            const std::string what =
                std::string(withConsole ? "console, " : "") + sigabbrev_np(signal);
            EXPECT_EQ(endingOf(child),
                      (signal == SIGTSTP ? "stopped " : "signal ") + std::to_string(signal))
                << what;
            char buffer[256];
            const ssize_t got = read(output[0], buffer, sizeof buffer);
            EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0),
                      withConsole ? "\x1b[92mpending\x1b[39m" : "")
                << what;
            close(output[0]);
        }
    }
}

// What the console holds reaches a pipe while the program works on without writing, once it
// has waited outputFlowMilliseconds; nothing goes out before that.
TEST(SignalHandlers, OutputFlowsWhileLongWorkAttends) {
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t child = fork();
    if (child == 0) {
        startAfresh();
        installSignalHandlers();
        close(output[0]);
        FdInput in(STDIN_FILENO);
        FdOutput out(output[1]);
        Console console(in, out, false);
        console.printText("made");
        for (;;) {
            attendToSignals();
        }
    }
    close(output[1]);
    const auto start = std::chrono::steady_clock::now();
    pollfd ready = {output[0], POLLIN, 0};
    const int seen = poll(&ready, 1, 5000);
    const auto waited = std::chrono::steady_clock::now() - start;
    char buffer[256];
    const ssize_t got = seen > 0 ? read(output[0], buffer, sizeof buffer) : 0;
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "made")
        << "nothing within 5 s";
    EXPECT_GE(waited, std::chrono::milliseconds(outputFlowMilliseconds * 9 / 10))
        << "sent before it had waited";
    kill(child, SIGTERM);
    EXPECT_EQ(endingOf(child), "signal " + std::to_string(SIGTERM));
    close(output[0]);
}

// How a child that installs the handlers, restores the defaults if asked, and raises signal
// ended: its exit status (the signal it recorded) or the signal that killed it.
std::string childEnding(int signal, bool restoreDefaults) {
    const pid_t child = fork();
    if (child == 0) {
        startAfresh();
        installSignalHandlers();
        if (restoreDefaults) {
            restoreDefaultSignalActions();
        }
        std::raise(signal);
        _exit(pendingSignal());
    }
    return endingOf(child);
}

TEST(SignalDefaults, RestoredDefaultsEndTheProcessWhereTheHandlersOnlyRecorded) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGPIPE, SIGIO, SIGRTMAX}) {
        SCOPED_TRACE(signal);
        EXPECT_EQ(childEnding(signal, false), "exit " + std::to_string(signal));
        EXPECT_EQ(childEnding(signal, true), "signal " + std::to_string(signal));
    }
}

TEST(SignalDefaults, ASignalIgnoredAtStartStaysIgnoredAfterTheDefaultsAreBack) {
    for (const int signal : {SIGHUP, SIGPWR, SIGRTMIN}) {
        const pid_t child = fork();
        if (child == 0) {
            startAfresh();
            std::signal(signal, SIG_IGN);
            installSignalHandlers();
            std::raise(signal);
            const int recorded = pendingSignal();
            restoreDefaultSignalActions();
            std::raise(signal);
            _exit(recorded == 0 ? 0 : 1);
        }
        EXPECT_EQ(endingOf(child), "exit 0") << signal;
    }
}

// The window between the last look at what was recorded and a read or write that blocks: the
// signal's handler runs just before the call starts, and the call then waits (a read whose
// input went away meanwhile, as Ctrl-C flushes a terminal's typed-ahead input, or a write to
// a reader that has stopped). The child is single-stepped up to the system call instruction
// of that read or write, and the signal delivered there.
enum class BlockingCall { Read, Write };

// How the child ended: as endingOf says, or "never reached the call".
std::string endingOfSignalBeforeBlocking(BlockingCall call, int signal) {
#if defined(__x86_64__)
    int channel[2];
    if (pipe(channel) != 0) {
        return "no pipe";
    }
    if (call == BlockingCall::Read) {
        // Input that poll sees, and that is taken away before the read.
        [[maybe_unused]] const auto put = write(channel[1], "x", 1);
    } else {
        // A pipe that nobody reads and that is full: the next write blocks.
        fcntl(channel[1], F_SETFL, O_NONBLOCK);
        const std::string chunk(4096, 'x');
        while (write(channel[1], chunk.data(), chunk.size()) > 0) {
        }
        fcntl(channel[1], F_SETFL, 0);
    }
    const pid_t child = fork();
    if (child == 0) {
        startAfresh();
        installSignalHandlers();
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        std::raise(SIGSTOP);
        if (call == BlockingCall::Read) {
            FdInput input(channel[0]);
            char byte = 0;
            const std::ptrdiff_t got = input.read(&byte, 1);
            _exit(got != -1 ? 200 : stopRequested() ? stopRequestedStatus : pendingSignal());
        }
        FdOutput output(channel[1]);
        output.write("y", 1);
        _exit(0);
    }
    close(channel[1]);
    if (call == BlockingCall::Write) {
        close(channel[0]);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const auto wanted =
        static_cast<unsigned long long>(call == BlockingCall::Read ? SYS_read : SYS_write);
    const auto fd =
        static_cast<unsigned long long>(call == BlockingCall::Read ? channel[0] : channel[1]);
    bool sent = false;
    for (int step = 0; step < 10'000'000 && WIFSTOPPED(status); ++step) {
        if (sent && WSTOPSIG(status) == signal) {
            // Delivered as the child goes on untraced: its handler runs, then the call starts.
            ptrace(PTRACE_DETACH, child, nullptr, reinterpret_cast<void*>(std::intptr_t{signal}));
            break;
        }
        if (!sent) {
            user_regs_struct registers = {};
            ptrace(PTRACE_GETREGS, child, nullptr, &registers);
            errno = 0;
            const long code = ptrace(PTRACE_PEEKTEXT, child, registers.rip, nullptr);
            // 0f 05: syscall, about to be made with the call's number and descriptor.
            if (errno == 0 && (code & 0xffff) == 0x050f && registers.rax == wanted &&
                registers.rdi == fd) {
                char byte = 0;
                if (call == BlockingCall::Read && read(channel[0], &byte, 1) != 1) {
                    break;
                }
                kill(child, signal);
                sent = true;
            }
        }
        ptrace(PTRACE_SINGLESTEP, child, nullptr, nullptr);
        // A step that blocks (the call reached unnoticed) must not hang the test.
        const auto deadline = std::chrono::steady_clock::now() + childAllowance;
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                return "stuck while stepped";
            }
        }
    }
    if (call == BlockingCall::Read) {
        close(channel[0]);
    }
    if (!sent) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return "never reached the call";
    }
    return endingOf(child);
#else
    (void)call;
    (void)signal;
    return "not on this processor";
#endif
}

TEST(SignalRace, ASignalJustBeforeAReadOrWriteThatBlocksStillEndsItWithinMoments) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system call instruction is found by its x86-64 code";
#endif
    struct Case {
        BlockingCall call;
        int signal;
        std::string ending;
    };
    const Case cases[] = {
        {BlockingCall::Read, SIGINT, "exit " + std::to_string(SIGINT)},
        {BlockingCall::Read, SIGQUIT, "exit " + std::to_string(SIGQUIT)},
        {BlockingCall::Read, SIGTSTP, "exit " + std::to_string(stopRequestedStatus)},
        // The write gives up on the reader within half a second and dies of the signal.
        {BlockingCall::Write, SIGTERM, "signal " + std::to_string(SIGTERM)},
        {BlockingCall::Write, SIGINT, "signal " + std::to_string(SIGINT)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(endingOfSignalBeforeBlocking(c.call, c.signal), c.ending)
            << (c.call == BlockingCall::Read ? "read, " : "write, ") << sigabbrev_np(c.signal);
    }
}

// After Ctrl-Z and fg the tick that the stop request started is over: nothing keeps
// interrupting the program's calls (a plain read here) once it runs again.
TEST(SignalRace, AfterAStopAndContinueNothingInterruptsTheProgram) {
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    if (child == 0) {
        startAfresh();
        installSignalHandlers();
        std::raise(SIGTSTP);
        if (!stopRequested()) {
            _exit(3);
        }
        stopUntilContinued();
        char byte = 0;
        // The test writes only after 200 ms: a tick before that interrupts the read.
        const ssize_t got = read(channel[0], &byte, 1);
        _exit(got == 1 ? 0 : errno == EINTR ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    kill(child, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    [[maybe_unused]] const auto put = write(channel[1], "x", 1);
    EXPECT_EQ(endingOf(child), "exit 0");
    close(channel[0]);
    close(channel[1]);
}

}  // namespace
