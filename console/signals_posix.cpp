#include "console/signals_posix.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace {

// Whether the default action of signal ends the program. The few whose default is to be
// ignored, to continue or to stop are fixed; every other signal the system has, the
// real-time ones included, ends it.
bool endsByDefault(int signal) {
    switch (signal) {
        case SIGCHLD:
        case SIGCONT:
        case SIGURG:
        case SIGWINCH:
        case SIGSTOP:
        case SIGTSTP:
        case SIGTTIN:
        case SIGTTOU:
            return false;
        default:
            return true;
    }
}

// Whether the system raises signal itself when the program faults (or aborts).
bool raisedByFaults(int signal) {
    switch (signal) {
        case SIGSEGV:
        case SIGBUS:
        case SIGILL:
        case SIGFPE:
        case SIGTRAP:
        case SIGSYS:
        case SIGABRT:
            return true;
        default:
            return false;
    }
}

// The signals the program records and acts on from main's thread, filled in by
// installSignalHandlers: every catchable one whose default action ends the program and that
// was not ignored at start (SIGXFSZ aside, which is ignored so that a write past the
// file-size limit fails instead), and the stop request.
sigset_t handledSignals;
// What each handled signal did before, for a real fault to be passed on to.
struct sigaction previousActions[NSIG];

std::atomic<int> recordedSignal{0};
std::atomic<bool> recordedStop{false};
int wakePipe[2] = {-1, -1};

void wake() {
    const char byte = 0;
    // Nothing useful can be done if the pipe is full: a wake-up is already waiting then.
    [[maybe_unused]] auto ignored = write(wakePipe[1], &byte, 1);
}

// Whether another process sent the signal (kill, sigqueue), as opposed to the system or the
// program itself.
bool sentFromOutside(const siginfo_t* info) {
    return info != nullptr && info->si_code <= 0 && info->si_pid != getpid();
}

// A real fault: the program is broken and ends as it would have without the handler, by the
// handler it had before (the default, or a sanitizer's).
void passOnFault(int signal, siginfo_t* info, void* context) {
    const struct sigaction& previous = previousActions[signal];
    sigaction(signal, &previous, nullptr);
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    } else {
        // Blocked while this handler runs: delivered, with the default action, as it returns.
        raise(signal);
    }
}

extern "C" void recordSignal(int signal, siginfo_t* info, void* context) {
    if (raisedByFaults(signal) && !sentFromOutside(info)) {
        passOnFault(signal, info, context);
        return;
    }
    if (signal == SIGTSTP) {
        recordedStop.store(true);
    } else {
        // The first one decides how the program ends; later ones only hurry it along. Every
        // handled signal is blocked while this runs, so of two that arrive together the
        // first is recorded first.
        int none = 0;
        recordedSignal.compare_exchange_strong(none, signal);
    }
    wake();
}

void installRecorder(int signal) {
    struct sigaction action = {};
    action.sa_sigaction = recordSignal;
    action.sa_mask = handledSignals;
    // No SA_RESTART: a write blocked on a stalled terminal should come back and let us go.
    action.sa_flags = SA_SIGINFO;
    sigaction(signal, &action, nullptr);
}

bool isOurs(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == recordSignal;
}

}  // namespace

void installSignalHandlers() {
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
    std::signal(SIGXFSZ, SIG_IGN);
    sigemptyset(&handledSignals);
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        if (signal == SIGTSTP || (endsByDefault(signal) && signal != SIGKILL)) {
            // Signals the system keeps for itself fail here, as do those ignored at start
            // (by nohup, or a shell for its background jobs), which stay ignored.
            struct sigaction& previous = previousActions[signal];
            if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
                sigaddset(&handledSignals, signal);
            }
        }
    }
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        if (sigismember(&handledSignals, signal) == 1) {
            installRecorder(signal);
        }
    }
}

void restoreDefaultSignalActions() {
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        struct sigaction current = {};
        if (sigismember(&handledSignals, signal) == 1 &&
            sigaction(signal, nullptr, &current) == 0 && isOurs(current)) {
            sigaction(signal, &previousActions[signal], nullptr);
        }
    }
}

void blockHandledSignals() {
    sigset_t blocked = handledSignals;
    // A fault on this thread must still end the program as a fault.
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        if (raisedByFaults(signal)) {
            sigdelset(&blocked, signal);
        }
    }
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

int pendingSignal() {
    return recordedSignal.load();
}

bool stopRequested() {
    return recordedStop.load();
}

int signalWakeFd() {
    return wakePipe[0];
}

void clearSignalWake() {
    char bytes[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

void stopUntilContinued() {
    recordedStop.store(false);
    std::signal(SIGTSTP, SIG_DFL);
    // The default action stops the whole process right here; SIGCONT lets raise return.
    std::raise(SIGTSTP);
    installRecorder(SIGTSTP);
}

namespace {

extern "C" void ignoreTick(int) {}

}  // namespace

void interruptBlockingCalls() {
    static bool armed = false;
    if (armed) {
        return;
    }
    armed = true;
    // Its own signal, caught without SA_RESTART, sent to this thread alone: a blocked call
    // comes back with EINTR or with what it had done so far.
    const int tick = SIGRTMIN;
    struct sigaction action = {};
    action.sa_handler = ignoreTick;
    sigemptyset(&action.sa_mask);
    sigaction(tick, &action, nullptr);
    sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = tick;
    event.sigev_notify_thread_id = static_cast<pid_t>(syscall(SYS_gettid));
    timer_t timer;
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) == 0) {
        constexpr long tickNs = 10'000'000;
        const itimerspec every = {{0, tickNs}, {0, tickNs}};
        timer_settime(timer, 0, &every, nullptr);
    }
}

void dieOfSignal(int signal) {
    runBeforeDying();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    // Only reached if the signal is blocked: still end as that signal would.
    std::_Exit(128 + signal);
}
