#pragma once

// Ctrl-C and SIGTERM are not acted on inside the handler: it only records the signal and
// wakes a waiting read, so the program can flush its output and reset the terminal colour
// from ordinary code before it dies of the signal.

// Installs the recording handler for SIGINT and SIGTERM and restores the default action of
// SIGPIPE, so that a closed pipe ends the program quietly.
void installSignalHandlers();

// The signal recorded since the handlers were installed, or 0.
int pendingSignal();

// A descriptor that becomes readable when a signal is recorded; -1 before installation.
int signalWakeFd();

// Ends the process by signal, with the default action, as if no handler had been installed.
[[noreturn]] void dieOfSignal(int signal);
