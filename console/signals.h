#pragma once

#include <atomic>
#include <functional>

// Signals are not acted on inside their handler: it only records the signal, wakes a waiting
// read and sees to it that no read or write the program enters afterwards waits for long, so
// the program can flush its output and put the terminal colour right from ordinary code
// before it dies or stops.

namespace signals_detail {
// Set whenever attendToSignals has something to do: a signal or stop request recorded, or
// output that has waited long enough to be sent.
inline std::atomic<bool> attentionWanted{false};
// Output waits in the console for its time: long work looks for attention while this is so.
// Main's thread alone touches it.
inline bool outputWaiting = false;
}  // namespace signals_detail

// How long output may wait in the console's buffer while the program works on, once
// scheduleOutputFlow has been called: what a slow command has made reaches a pipe or a file
// within about this long, and a reader that has gone is noticed as soon.
inline constexpr int outputFlowMilliseconds = 50;

// Installs the recording handler for every signal whose default action ends the program
// (SIGINT, SIGTERM, SIGHUP, the real-time signals and the rest) and for the stop request
// SIGTSTP, leaving alone any of them that was ignored when the program started (as nohup and
// background jobs of a shell arrange); ignores SIGXFSZ, so that output past the file-size
// limit is an output error rather than death. A fault signal (SIGSEGV, SIGABRT, ...) is
// recorded only when another process sent it: a real fault ends the program at once as it
// would have without the handler. Of signals that arrive together, the first is recorded. On
// Windows it is a console control handler, for Ctrl-C (SIGINT), Ctrl-Break (SIGBREAK) and
// closing the console window (SIGTERM); there is no stop request there.
void installSignalHandlers();

// The first terminating signal recorded since the handlers were installed, or 0.
int pendingSignal();

// Whether a stop (Ctrl-Z) has been asked for and not yet carried out by stopUntilContinued.
bool stopRequested();

// Stops the process as Ctrl-Z does by default and returns once it is continued; clears the
// stop request. Returns at once where the system discards the stop (an orphaned process
// group).
void stopUntilContinued();

// What attendToSignals does once something needs attention: runs the hook set by
// setAttentionHook (which asks attentionDue), or without one ends the program by a recorded
// signal and carries out a stop request.
void attendNow();

// For long work between reads and writes (a computation, a loop of draws): when a signal has
// come, ends the program by it as a read or write would (the console's output sent, its
// colour put back, a half-written -o file removed), carries out a stop request, and has the
// console send output that has waited outputFlowMilliseconds. Costs one load of a flag when
// nothing has come: call it every few thousand cheap steps, at least once every 10 ms of
// work, so that the program ends within 100 ms of a signal and its output keeps flowing.
inline void attendToSignals() {
    if (signals_detail::attentionWanted.load(std::memory_order_relaxed) ||
        signals_detail::outputWaiting) [[unlikely]] {
        attendNow();
    }
}

// The console's look at each piece it prints: acts on a signal or on output whose time has
// come, as attendToSignals does, but printing is no long work that output waits through, so a
// short run that only prints never has attendNow called.
inline void attendToSignalsWhilePrinting() {
    if (signals_detail::attentionWanted.load(std::memory_order_relaxed)) [[unlikely]] {
        attendNow();
    }
}

// The platform's part of attendNow: whether what made attention wanted is due now. Where
// output's time is kept by looking at a clock (Windows), a look before it has come wants
// attention again and is not due.
bool attentionDue();

// Sets what attendNow runs (the program's console sends its output, which acts on a recorded
// signal or stop first), with context as its argument; a null hook for none.
void setAttentionHook(void (*hook)(void*), void* context);

// The context of the hook set now, for a console to know whether the hook is its own.
void* attentionHookContext();

// Asks for attention within outputFlowMilliseconds, for output the console has just begun to
// gather; once asked and not yet due, asking again costs a load. From the thread that
// installed the handlers (main's): on POSIX systems the wake-up is a timer signal sent to
// that thread, started only after a few looks, so that a short run never makes the timer;
// on Windows attention stays wanted until then, each look reading the tick count.
void scheduleOutputFlow();

// Ends the process by signal, with the default action, as if no handler had been installed.
// Runs the hook set by setBeforeDying first.
[[noreturn]] void dieOfSignal(int signal);

// Sets what dieOfSignal does first, on its caller's thread (closing a playing song, say), and
// what any other sudden end does first (a reader that has gone); an empty hook for nothing.
// The hook must end within a short bound and must not throw.
void setBeforeDying(std::function<void()> hook);

// Runs the hook set by setBeforeDying, once; dieOfSignal calls it.
void runBeforeDying();

// Gives every signal installSignalHandlers took over back its default action, so that from
// now on one ends (or stops) the program at once. For the program's last steps, once all
// output is sent: a signal recorded before is still seen by pendingSignal.
void restoreDefaultSignalActions();

// Blocks the signals installSignalHandlers handles in the calling thread, so that they reach
// main's thread only; the fault signals stay unblocked, so that a fault on the thread still
// ends the program as a fault.
void blockHandledSignals();
