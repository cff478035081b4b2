#include "console/signals_windows.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> recordedSignal{0};
// Set once the program is in its last steps, when a control event ends it at once.
std::atomic<bool> defaultsRestored{false};
// The thread that installed the handler, which does all reading and writing.
HANDLE mainThread = nullptr;

// Output is gathering in the console, to be sent once the tick count reaches flowDue. No
// timer thread tells when: a thread still alive as the process ends makes wine's client
// complain on standard error now and then. Long work looks meanwhile (outputWaiting), and
// each look reads the tick count, which costs no system call.
bool flowScheduled = false;
ULONGLONG flowDue = 0;

int signalFor(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return SIGINT;
        case CTRL_BREAK_EVENT:
            return SIGBREAK;
        default:
            return SIGTERM;
    }
}

void wakeMainThread() {
    // A console read is woken only by CancelIoEx; a read or write on a pipe or file only by
    // CancelSynchronousIo.
    CancelIoEx(GetStdHandle(STD_INPUT_HANDLE), nullptr);
    if (mainThread != nullptr) {
        CancelSynchronousIo(mainThread);
    }
}

}  // namespace

BOOL WINAPI handleControlEvent(DWORD event) {
    if (defaultsRestored.load()) {
        // The next handler, the system's own, ends the process.
        return FALSE;
    }
    // The first one decides how the program ends.
    int none = 0;
    recordedSignal.compare_exchange_strong(none, signalFor(event));
    signals_detail::attentionWanted.store(true);
    // Again and again, for as long as the main thread runs: a read or write that it starts
    // just after one wake-up, or after any while, would otherwise keep it waiting. The main
    // thread ends the process once it notices (the system ends it too, a while after the
    // console window has closed).
    do {
        wakeMainThread();
    } while (mainThread != nullptr && WaitForSingleObject(mainThread, 10) == WAIT_TIMEOUT);
    return TRUE;
}

void installSignalHandlers() {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    SetConsoleCtrlHandler(handleControlEvent, TRUE);
}

int pendingSignal() {
    return recordedSignal.load();
}

bool stopRequested() {
    // Windows consoles have no job control.
    return false;
}

void stopUntilContinued() {}

void restoreDefaultSignalActions() {
    // Not by removing the handler: that waits for a handler still running, which keeps waking
    // the main thread for seconds. Told this, it passes every later event on to the system's
    // own handler, which ends the process at Ctrl-C or Ctrl-Break.
    defaultsRestored.store(true);
}

void blockHandledSignals() {
    // Nothing to block: control events arrive on a thread the system starts for them.
}

void dieOfSignal(int) {
    runBeforeDying();
    // The status Windows gives a program that Ctrl-C ended. Ended as by the system, without
    // the libraries' farewells that ExitProcess runs: with the song's threads stopped
    // wherever they were, a farewell can wait for good on what one of them held (the menu's
    // Ctrl-C under wine now and then left vql.exe running). All output is sent by now.
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

void scheduleOutputFlow() {
    if (flowScheduled || mainThread == nullptr) {
        return;
    }
    flowScheduled = true;
    flowDue = GetTickCount64() + outputFlowMilliseconds;
    signals_detail::outputWaiting = true;
}

bool attentionDue() {
    if (pendingSignal() != 0) {
        return true;
    }
    if (!flowScheduled) {
        return false;
    }
    if (GetTickCount64() >= flowDue) {
        flowScheduled = false;
        signals_detail::outputWaiting = false;
        return true;
    }
    return false;
}
