/*
 * Runs a function on a POSIX thread with a chosen stack size. The function travels to the thread
 * as a heap copy that the thread frees, and the pthread_t travels to the caller as bytes inside an
 * integer handle, unpacked again to join or detach.
 */
#include <pthread.h>

#include <cstring>
#include <memory>

#include "sound/audio_thread.h"

namespace {

static_assert(sizeof(pthread_t) <= sizeof(ThreadHandle));

// Takes ownership first, so the function and its captures are destroyed on this thread when body
// returns.
extern "C" void* runBody(void* argument) {
    const std::unique_ptr<std::function<void()>> body(
        static_cast<std::function<void()>*>(argument));
    (*body)();
    return nullptr;
}

pthread_t threadOf(ThreadHandle handle) {
    pthread_t thread;
    std::memcpy(&thread, &handle, sizeof thread);
    return thread;
}

}  // namespace

ThreadHandle startThread(std::function<void()> body, std::size_t stackBytes) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return 0;
    }
    // glibc derives a new thread's stack from `ulimit -s`, which may be far too small.
    pthread_attr_setstacksize(&attributes, stackBytes);
    auto argument = std::make_unique<std::function<void()>>(std::move(body));
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, runBody, argument.get()) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        return 0;
    }
    // The thread owns it now.
    argument.release();
    // Zeroed first, because a pthread_t smaller than the handle would leave the remaining bytes
    // unset.
    ThreadHandle handle = 0;
    std::memcpy(&handle, &thread, sizeof thread);
    return handle;
}

void joinThread(ThreadHandle thread) {
    pthread_join(threadOf(thread), nullptr);
}

void detachThread(ThreadHandle thread) {
    pthread_detach(threadOf(thread));
}
