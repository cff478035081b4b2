#pragma once

#include <functional>

// Signals are not acted on inside their handler: it only records the signal, wakes a waiting
// read and sees to it that no read or write the program enters afterwards waits for long, so
// the program can flush its output and put the terminal colour right from ordinary code
// before it dies or stops.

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
