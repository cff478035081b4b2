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

// The signals the program may record: every catchable one whose default action ends the
// program (SIGXFSZ aside, which is ignored so that a write past the file-size limit fails
// instead), and the stop request. Each blocks all the others while its handler runs.
sigset_t candidateSignals;
// Those of them the program records and acts on from main's thread, filled in by
// installSignalHandlers: the candidates that were not ignored at start.
sigset_t handledSignals;
// What each handled signal did before, for a real fault to be passed on to.
struct sigaction previousActions[NSIG];

std::atomic<int> recordedSignal{0};
std::atomic<bool> recordedStop{false};
// Set by restoreDefaultSignalActions: from then on a signal gets its default action at once.
std::atomic<bool> defaultsRestored{false};
int wakePipe[2] = {-1, -1};

// The tick: once a signal is recorded, a timer sends tickSignal to the thread that took it
// every tickNs, so that a read or write it enters after the handler has run (the window
// between a last look at what was recorded and a call that blocks) comes back with EINTR.
// Its sigev value tells it from the same signal sent by another process.
constexpr long tickNs = 10'000'000;
constexpr int tickMark = 0x76716c;
int tickSignal = 0;
// The kernel's id of the tick's timer, once made, and whether it runs; only the handler
// (every handled signal blocked) and code with them blocked touch these.
int tickTimer = -1;
bool ticking = false;

// The flow timer: a one-shot timer, started for output that waits (see attentionDue), that
// sends tickSignal with flowMark to main's thread once outputFlowMilliseconds have passed;
// its handler sets flowDue and asks for attention. Made when first started; flowScheduled
// is cleared by the handler.
constexpr int flowMark = 0x76716f;
int flowTimer = -1;
constexpr int noTimer = -2;  // the system would not make one
std::atomic<bool> flowScheduled{false};
// Set by the flow timer's handler: the output's time has come.
std::atomic<bool> flowDue{false};

// Makes a timer that sends tickSignal with mark to the calling thread; its id, or -1.
int makeThreadTimer(int mark) {
    sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = tickSignal;
    event.sigev_value.sival_int = mark;
    event.sigev_notify_thread_id = static_cast<pid_t>(syscall(SYS_gettid));
    int created = -1;
    if (syscall(SYS_timer_create, CLOCK_MONOTONIC, &event, &created) != 0) {
        return -1;
    }
    return created;
}

// Starts or stops the tick. Plain system calls, safe in a handler: glibc's timer_create may
// allocate.
void setTicking(bool on) {
    // Started again, a running tick would come later: signals that keep coming more often
    // than it would then keep it from ever coming.
    if (tickSignal == 0 || on == ticking) {
        return;
    }
    if (tickTimer < 0 && (tickTimer = makeThreadTimer(tickMark)) < 0) {
        return;
    }
    const itimerspec every = on ? itimerspec{{0, tickNs}, {0, tickNs}} : itimerspec{};
    if (syscall(SYS_timer_settime, tickTimer, 0, &every, nullptr) == 0) {
        ticking = on;
    }
}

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

// Whether the signal is one of the program's own timers' with mark.
bool isTimer(int signal, const siginfo_t* info, int mark) {
    return signal == tickSignal && info != nullptr && info->si_code == SI_TIMER &&
           info->si_value.sival_int == mark;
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
    if (isTimer(signal, info, tickMark)) {
        return;
    }
    if (isTimer(signal, info, flowMark)) {
        flowScheduled.store(false);
        flowDue.store(true);
        signals_detail::attentionWanted.store(true);
        return;
    }
    if (raisedByFaults(signal) && !sentFromOutside(info)) {
        passOnFault(signal, info, context);
        return;
    }
    if (defaultsRestored.load()) {
        // Blocked while this runs: the default action comes as it returns.
        std::signal(signal, SIG_DFL);
        raise(signal);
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
    signals_detail::attentionWanted.store(true);
    wake();
    setTicking(true);
}

struct sigaction recorderAction() {
    struct sigaction action = {};
    action.sa_sigaction = recordSignal;
    action.sa_mask = candidateSignals;
    // No SA_RESTART: a write blocked on a stalled terminal should come back and let us go.
    action.sa_flags = SA_SIGINFO;
    return action;
}

}  // namespace

void installSignalHandlers() {
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
    std::signal(SIGXFSZ, SIG_IGN);
    sigemptyset(&candidateSignals);
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        if (signal == SIGTSTP ||
            (endsByDefault(signal) && signal != SIGKILL && signal != SIGXFSZ)) {
            sigaddset(&candidateSignals, signal);
        }
    }
    // One call a signal, taking it over and learning what it did before (a start-up cost),
    // with them blocked: one that was ignored and arrives before it is ignored again is
    // discarded then, as it would have been.
    sigset_t before;
    sigprocmask(SIG_BLOCK, &candidateSignals, &before);
    sigemptyset(&handledSignals);
    const struct sigaction action = recorderAction();
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        if (sigismember(&candidateSignals, signal) != 1) {
            continue;
        }
        // Signals the system keeps for itself fail here. Those ignored at start (by nohup,
        // or a shell for its background jobs) stay ignored.
        struct sigaction& previous = previousActions[signal];
        if (sigaction(signal, &action, &previous) != 0) {
            continue;
        }
        if (previous.sa_handler == SIG_IGN) {
            sigaction(signal, &previous, nullptr);
        } else {
            sigaddset(&handledSignals, signal);
            if (tickSignal == 0 && signal >= SIGRTMIN) {
                tickSignal = signal;
            }
        }
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void restoreDefaultSignalActions() {
    // Not a call a signal: the handler gives a signal its default action from now on.
    defaultsRestored.store(true);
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
    const struct sigaction action = recorderAction();
    sigaction(SIGTSTP, &action, nullptr);
    // The tick the request started is no longer needed, unless another signal came since;
    // with them blocked, none can come between the look and the stop.
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &handledSignals, &before);
    if (recordedSignal.load() == 0 && !recordedStop.load()) {
        setTicking(false);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void dieOfSignal(int signal) {
    runBeforeDying();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    // Only reached if the signal is blocked: still end as that signal would.
    std::_Exit(128 + signal);
}

namespace {

// The flow timer is started only once long work has looked this many times while output
// waited: a short run (vql state) never looks, and pays nothing for it, as making the timer
// costs as much as a twentieth of such a run.
constexpr int looksBeforeTheTimer = 16;
// How often long work has looked while output waited (signals_detail::outputWaiting) and no
// timer ran for it yet. Main's thread alone touches it.
int looksWhilePending = 0;

// Starts the flow timer; false when there is none to be had.
bool startFlowTimer() {
    if (flowTimer == noTimer) {
        return false;
    }
    if (flowTimer < 0 && (flowTimer = makeThreadTimer(flowMark)) < 0) {
        // Output then waits for the buffer to fill, as it did before.
        flowTimer = noTimer;
        return false;
    }
    flowScheduled.store(true);
    const itimerspec once = {{0, 0}, {0, long{outputFlowMilliseconds} * 1'000'000}};
    if (syscall(SYS_timer_settime, flowTimer, 0, &once, nullptr) != 0) {
        flowScheduled.store(false);
        return false;
    }
    return true;
}

}  // namespace

void scheduleOutputFlow() {
    if (signals_detail::outputWaiting || flowScheduled.load(std::memory_order_relaxed) ||
        tickSignal == 0) {
        return;
    }
    signals_detail::outputWaiting = true;
    looksWhilePending = 0;
}

bool attentionDue() {
    if (pendingSignal() != 0 || stopRequested() || flowDue.exchange(false)) {
        return true;
    }
    if (signals_detail::outputWaiting && ++looksWhilePending >= looksBeforeTheTimer) {
        signals_detail::outputWaiting = false;
        startFlowTimer();
    }
    return false;
}
