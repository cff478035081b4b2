// The audio back end on Linux: the SDL2_mixer module, opened at run time.

#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>

#include <filesystem>

#include "sound/audio_back_end.h"
#include "sound/audio_thread.h"
#include "sound/executable_directory.h"
#include "sound/sdl_audio_module.h"

namespace {

namespace fs = std::filesystem;

// Stands in for a back end that cannot be loaded: every call is the interface's own, which
// plays nothing and opens nothing.
class SilentAudioBackEnd final : public AudioBackEnd {};

// The loader keeps the message of a failed dlopen or dlsym in memory of the calling thread
// until dlerror has been called twice; freed now, the audio thread holds nothing of it.
void forgetLoaderError() {
    dlerror();
    dlerror();
}

// The back end in the shared library at path, or null when the file is missing or cannot be
// loaded. The library is never closed.
AudioBackEnd* loadBackEndLibrary(const fs::path& path) {
    // Every symbol is bound now, so a library that does not fit fails here and not later.
    void* const library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        forgetLoaderError();
        return nullptr;
    }
    const auto entry = reinterpret_cast<SdlAudioModuleEntry>(dlsym(library, sdlAudioModuleEntry));
    if (entry == nullptr) {
        forgetLoaderError();
        return nullptr;
    }
    return entry();
}

AudioBackEnd* loadSdlBackEnd() {
    const fs::path programFolder = executableDirectory();
    if (programFolder.empty()) {
        return nullptr;
    }
    // Next to the program in the build tree; in the library folder once installed.
    for (const fs::path& folder : {programFolder, programFolder / VQL_AUDIO_MODULE_FROM_PROGRAM}) {
        if (AudioBackEnd* const backEnd = loadBackEndLibrary(folder / sdlAudioModuleName)) {
            return backEnd;
        }
    }
    return nullptr;
}

}  // namespace

AudioBackEnd& platformAudioBackEnd() {
    static AudioBackEnd* const backEnd = [] {
        AudioBackEnd* const loaded = loadSdlBackEnd();
        return loaded != nullptr ? loaded : new SilentAudioBackEnd;
    }();
    return *backEnd;
}

void prepareAudioLibrary() {
    // libpulse (under SDL, or under ALSA's pulse plugin) logs its errors to standard error,
    // say when XDG_RUNTIME_DIR belongs to another user or memory runs short. Its one switch
    // that leaves standard error out is this one: the system log instead.
    setenv("PULSE_LOG_SYSLOG", "1", 0);
    // The threads the libraries start for themselves (SDL's device and hot-plug threads,
    // PulseAudio's main loop) get glibc's default stack, which follows `ulimit -s`; under
    // a small limit, libpulse's 16 KiB log line alone overflows it. They get at least what
    // the audio thread has.
    pthread_attr_t defaults;
    std::size_t stackBytes = 0;
    if (pthread_getattr_default_np(&defaults) == 0) {
        if (pthread_attr_getstacksize(&defaults, &stackBytes) == 0 &&
            stackBytes < audioThreadStackBytes) {
            pthread_attr_setstacksize(&defaults, audioThreadStackBytes);
            pthread_setattr_default_np(&defaults);
        }
        pthread_attr_destroy(&defaults);
    }
}
