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

// The signals the program records and acts on from main's thread: every catchable one whose
// default action ends a program (SIGXFSZ aside, which is ignored so that a write past the
// file-size limit fails instead), and the stop request.
constexpr int handledSignals[] = {SIGINT,  SIGTERM,   SIGQUIT, SIGHUP,  SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE, SIGTSTP};

std::atomic<int> recordedSignal{0};
std::atomic<bool> recordedStop{false};
int wakePipe[2] = {-1, -1};

void wake() {
    const char byte = 0;
    // Nothing useful can be done if the pipe is full: a wake-up is already waiting then.
    [[maybe_unused]] auto ignored = write(wakePipe[1], &byte, 1);
}

extern "C" void recordSignal(int signal) {
    if (signal == SIGTSTP) {
        recordedStop.store(true);
    } else {
        // The first one decides how the program ends; later ones only hurry it along.
        int none = 0;
        recordedSignal.compare_exchange_strong(none, signal);
    }
    wake();
}

void installRecorder(int signal) {
    struct sigaction previous = {};
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = recordSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write blocked on a stalled terminal should come back and let us go.
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void installSignalHandlers() {
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
    for (const int signal : handledSignals) {
        installRecorder(signal);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

void restoreDefaultSignalActions() {
    for (const int signal : handledSignals) {
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == recordSignal) {
            std::signal(signal, SIG_DFL);
        }
    }
}

void blockHandledSignals() {
    sigset_t handled;
    sigemptyset(&handled);
    for (const int signal : handledSignals) {
        sigaddset(&handled, signal);
    }
    pthread_sigmask(SIG_BLOCK, &handled, nullptr);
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
