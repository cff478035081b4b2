#include <pthread.h>

#include <memory>

#include "sound/audio_thread.h"

namespace {

extern "C" void* runBody(void* argument) {
    const std::unique_ptr<std::function<void()>> body(
        static_cast<std::function<void()>*>(argument));
    (*body)();
    return nullptr;
}

}  // namespace

bool startDetachedThread(std::function<void()> body, std::size_t stackBytes) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    // glibc derives a new thread's stack from `ulimit -s`, which may be far too small.
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto argument = std::make_unique<std::function<void()>>(std::move(body));
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, runBody, argument.get()) == 0;
    pthread_attr_destroy(&attributes);
    if (started) {
        // The thread owns it now.
        argument.release();
    }
    return started;
}
