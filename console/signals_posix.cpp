#include "console/signals_posix.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace {

// The signals the program records and acts on from main's thread.
constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGTSTP};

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
        recordedSignal.store(signal);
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
    std::signal(SIGPIPE, SIG_DFL);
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

void dieOfSignal(int signal) {
    runBeforeDying();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    // Only reached if the signal is blocked: still end as that signal would.
    std::_Exit(128 + signal);
}
