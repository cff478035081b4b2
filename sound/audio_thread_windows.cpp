/*
 * Runs a function on a Windows thread whose handle stays open after the thread ends, until
 * joinThread or detachThread closes it.
 */
#include <windows.h>
// process.h after windows.h: _beginthreadex.
#include <process.h>

#include <memory>

#include "sound/audio_thread.h"

namespace {

unsigned __stdcall runBody(void* argument) {
    const std::unique_ptr<std::function<void()>> body(
        static_cast<std::function<void()>*>(argument));
    (*body)();
    return 0;
}

}  // namespace

// With the reservation flag, stackBytes sizes the reserved stack; without it, it would be the
// memory committed at the start.
ThreadHandle startThread(std::function<void()> body, std::size_t stackBytes) {
    auto argument = std::make_unique<std::function<void()>>(std::move(body));
    // _beginthreadex rather than CreateThread, so the C runtime is ready on the thread.
    const std::uintptr_t thread =
        _beginthreadex(nullptr, static_cast<unsigned>(stackBytes), runBody, argument.get(),
                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread != 0) {
        // The thread may have deleted the function by now; release only forgets the pointer.
        argument.release();
    }
    return thread;
}

void joinThread(ThreadHandle thread) {
    WaitForSingleObject(reinterpret_cast<HANDLE>(thread), INFINITE);
    CloseHandle(reinterpret_cast<HANDLE>(thread));
}

void detachThread(ThreadHandle thread) {
    // Closing the handle does not stop the thread.
    CloseHandle(reinterpret_cast<HANDLE>(thread));
}
