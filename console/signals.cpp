#include "console/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace {

std::atomic<int> recordedSignal{0};
int wakePipe[2] = {-1, -1};

extern "C" void recordSignal(int signal) {
    recordedSignal.store(signal);
    const char byte = 0;
    // Nothing useful can be done if the pipe is full: a wake-up is already waiting then.
    [[maybe_unused]] auto ignored = write(wakePipe[1], &byte, 1);
}

}  // namespace

void installSignalHandlers() {
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
    struct sigaction action = {};
    action.sa_handler = recordSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write blocked on a stalled terminal should come back and let us go.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_DFL);
}

int pendingSignal() {
    return recordedSignal.load();
}

int signalWakeFd() {
    return wakePipe[0];
}

void dieOfSignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    // Only reached if the signal is blocked: still end as that signal would.
    std::_Exit(128 + signal);
}
