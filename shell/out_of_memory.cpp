#include <atomic>
#include <cstdlib>
#include <new>
#include <string_view>
#include <thread>

#include "console/streams.h"
#include "shell/shell.h"

namespace {

// The console whose output is sent when memory runs out, and the thread that owns it.
Console* pendingOutput = nullptr;
std::thread::id pendingOutputThread;
// Set by the first report, so that one that runs out of memory again only says so.
std::atomic<bool> reporting{false};

void endForWantOfMemory() {
    if (std::this_thread::get_id() != pendingOutputThread) {
        // Another thread (the song's) copes with memory it cannot have.
        throw std::bad_alloc();
    }
    if (!reporting.exchange(true) && pendingOutput != nullptr) {
        std::_Exit(reportOutOfMemory(*pendingOutput));
    }
    std::_Exit(reportOutOfMemory());
}

}  // namespace

int reportOutOfMemory(Console& console) {
    try {
        console.finish();
    } catch (...) {
        // Running out of memory is what ended the program; that is the one thing to report.
    }
    return reportOutOfMemory();
}

int reportOutOfMemory() {
    // Straight to standard error: nothing on this path may need memory.
    constexpr std::string_view message = "vql: out of memory\n";
    writeStandardErrorDirectly(message);
    return exitFailure;
}

void endProgramWhenMemoryRunsOut(Console* console) {
    pendingOutput = console;
    pendingOutputThread = std::this_thread::get_id();
    std::set_new_handler(endForWantOfMemory);
}
