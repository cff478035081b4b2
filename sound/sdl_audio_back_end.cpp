#include "sound/sdl_audio_back_end.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mpg123.h>
#include <unistd.h>

#include <algorithm>

#include "sound/audio_levels.h"
#include "sound/sdl_audio_module.h"

namespace {

constexpr int bufferFrames = 2048;

Mix_Music* asMusic(const void* handle) {
    return static_cast<Mix_Music*>(const_cast<void*>(handle));
}

int mixerVolume(int volume) {
    return scaledVolume(volume, MIX_MAX_VOLUME);
}

int mixerModuleVolume(int volume) {
    return scaledModuleVolume(volume, MIX_MAX_VOLUME);
}

extern "C" void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SDLCALL ignoreSdlLog(void*, int, SDL_LogPriority, const char*) {}

// While it lives, descriptor 2 leads to /dev/null: for opening a sound device, where a
// library may print what no switch turns off (libsndio, about a device it cannot open). The
// program's own lines do not go through descriptor 2 (see writeStandardErrorDirectly), so
// they are not lost meanwhile.
class QuietStandardError {
  public:
    QuietStandardError() : saved_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            close(null);
        }
    }
    ~QuietStandardError() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_;
};

// SDL keeps data for each thread that calls it (its last error message) and frees it only
// when asked. One of these in the thread that starts the library asks when that thread ends.
struct SdlThreadData {
    ~SdlThreadData() { SDL_TLSCleanup(); }
};

}  // namespace

// SDL2_mixer creates its MP3 decoders without libmpg123's quiet flag, so damaged files
// make the decoder print to stderr. This definition takes the place of the library's for
// SDL2_mixer and sets the flag on every new decoder. It works from the program and from the
// audio module alike: the module comes before its own dependencies in their symbol lookup.
// Exported, so that it also does when everything else here is hidden.
extern "C" [[gnu::visibility("default")]] mpg123_handle* mpg123_new(const char* decoder,
                                                                    int* error) {
    using NewDecoder = mpg123_handle* (*)(const char*, int*);
    static const auto libraryNew = reinterpret_cast<NewDecoder>(dlsym(RTLD_NEXT, "mpg123_new"));
    if (libraryNew == nullptr) {
        if (error != nullptr) {
            *error = MPG123_ERR;
        }
        return nullptr;
    }
    mpg123_handle* handle = libraryNew(decoder, error);
    if (handle != nullptr) {
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    }
    return handle;
}

void silenceAudioLibraries() {
    snd_lib_error_set_handler(ignoreAlsaError);
    SDL_LogSetOutputFunction(ignoreSdlLog, nullptr);
}

void SdlAudioBackEnd::start(int mixRate, int channels) {
    static thread_local SdlThreadData threadData;
    owners.fill(-1);
    pans.fill(-1);
    silenceAudioLibraries();
    // The program handles SIGINT and SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    {
        const QuietStandardError quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return;
        }
        if (Mix_OpenAudio(mixRate, MIX_DEFAULT_FORMAT, 2, bufferFrames) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
    }
    channelCount = std::clamp(Mix_AllocateChannels(channels), 0, maxChannels);
    started = true;
}

void SdlAudioBackEnd::close() {
    if (!started) {
        return;
    }
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (void* const music : loadedMusic) {
        Mix_FreeMusic(static_cast<Mix_Music*>(music));
    }
    for (void* const chunk : loadedChunks) {
        Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk));
    }
    loadedMusic.clear();
    loadedChunks.clear();
    // The device stays open for the process's end to close: closing it here waits for the
    // mixer's thread to finish its buffer, up to a tenth of a second, and the program is
    // leaving.
    started = false;
    owners.fill(-1);
    currentMusic = nullptr;
    moduleVolumes.clear();
}

int SdlAudioBackEnd::newChannelNumber(int slot) {
    // Wraps before the number could overflow; a number that old is long gone.
    starts = (starts + 1) % (INT32_MAX / slotCount);
    return starts * slotCount + slot;
}

int SdlAudioBackEnd::slotOf(int channel) const {
    if (!started || channel < 0) {
        return -1;
    }
    const int slot = channel % slotCount;
    if (slot > musicSlot || owners[slot] != channel) {
        return -1;
    }
    return slot;
}

bool SdlAudioBackEnd::owns(const void* music) const {
    return started && music != nullptr && currentMusic == music;
}

void* SdlAudioBackEnd::loadMusic(const char* fileName) {
    if (!started || fileName == nullptr) {
        return nullptr;
    }
    Mix_Music* const music = Mix_LoadMUS(fileName);
    if (music != nullptr) {
        loadedMusic.push_front(music);
    }
    return music;
}

// Streams

AudioStream* SdlAudioBackEnd::openStream(const char* fileName) {
    return static_cast<AudioStream*>(loadMusic(fileName));
}

int SdlAudioBackEnd::playStream(AudioStream* stream, bool paused) {
    if (!started || stream == nullptr) {
        return -1;
    }
    // SDL2_mixer cannot start music paused: start it silent and pause it at once.
    Mix_VolumeMusic(paused ? 0 : MIX_MAX_VOLUME);
    const bool played = Mix_PlayMusic(asMusic(stream), 0) == 0;
    if (played && paused) {
        Mix_PauseMusic();
    }
    Mix_VolumeMusic(MIX_MAX_VOLUME);
    currentMusic = played ? stream : nullptr;
    owners[musicSlot] = played ? newChannelNumber(musicSlot) : -1;
    return owners[musicSlot];
}

void SdlAudioBackEnd::stopStream(AudioStream* stream) {
    if (owns(stream)) {
        Mix_HaltMusic();
    }
}

void SdlAudioBackEnd::rewindStream(AudioStream* stream) {
    if (owns(stream) && Mix_PlayingMusic() != 0) {
        Mix_RewindMusic();
    }
}

// Modules

AudioModule* SdlAudioBackEnd::loadModule(const char* fileName) {
    return static_cast<AudioModule*>(loadMusic(fileName));
}

void SdlAudioBackEnd::playModule(AudioModule* module) {
    if (!started || module == nullptr) {
        return;
    }
    const auto volume = moduleVolumes.find(module);
    Mix_VolumeMusic(volume == moduleVolumes.end() ? MIX_MAX_VOLUME : volume->second);
    const bool played = Mix_PlayMusic(asMusic(module), 0) == 0;
    currentMusic = played ? module : nullptr;
    // Any stream's channel number is gone now.
    owners[musicSlot] = -1;
}

void SdlAudioBackEnd::setModulePaused(AudioModule* module, bool paused) {
    if (!owns(module)) {
        return;
    }
    if (paused) {
        Mix_PauseMusic();
    } else {
        Mix_ResumeMusic();
    }
}

bool SdlAudioBackEnd::isModulePlaying(AudioModule* module) {
    return owns(module) && Mix_PlayingMusic() != 0;
}

void SdlAudioBackEnd::stopModule(AudioModule* module) {
    if (owns(module)) {
        Mix_HaltMusic();
    }
}

void SdlAudioBackEnd::setModuleVolume(AudioModule* module, int volume) {
    if (!started || module == nullptr) {
        return;
    }
    moduleVolumes[module] = mixerModuleVolume(volume);
    if (owns(module) && Mix_PlayingMusic() != 0) {
        Mix_VolumeMusic(mixerModuleVolume(volume));
    }
}

// Samples

AudioSample* SdlAudioBackEnd::loadSample(const char* fileName) {
    if (!started || fileName == nullptr) {
        return nullptr;
    }
    Mix_Chunk* const chunk = Mix_LoadWAV(fileName);
    if (chunk != nullptr) {
        loadedChunks.push_front(chunk);
    }
    return reinterpret_cast<AudioSample*>(chunk);
}

int SdlAudioBackEnd::playSample(AudioSample* sample, bool paused) {
    if (!started || sample == nullptr) {
        return -1;
    }
    const int slot = Mix_GroupAvailable(-1);
    if (slot < 0 || slot >= channelCount) {
        return -1;
    }
    // The mixer channel keeps the volume of whatever played on it last. A paused start
    // is silent until the pause has taken hold.
    Mix_Volume(slot, paused ? 0 : MIX_MAX_VOLUME);
    Mix_SetPanning(slot, 255, 255);
    const int played = Mix_PlayChannel(slot, reinterpret_cast<Mix_Chunk*>(sample), 0);
    if (paused && played == slot) {
        Mix_Pause(slot);
    }
    Mix_Volume(slot, MIX_MAX_VOLUME);
    pans[slot] = -1;
    if (played != slot) {
        owners[slot] = -1;
        return -1;
    }
    owners[slot] = newChannelNumber(slot);
    return owners[slot];
}

// Channels

void SdlAudioBackEnd::setChannelPaused(int channel, bool paused) {
    const int slot = slotOf(channel);
    if (slot == musicSlot) {
        if (paused) {
            Mix_PauseMusic();
        } else {
            Mix_ResumeMusic();
        }
    } else if (slot >= 0) {
        if (paused) {
            Mix_Pause(slot);
        } else {
            Mix_Resume(slot);
        }
    }
}

bool SdlAudioBackEnd::isChannelPlaying(int channel) {
    const int slot = slotOf(channel);
    if (slot == musicSlot) {
        return Mix_PlayingMusic() != 0;
    }
    return slot >= 0 && Mix_Playing(slot) != 0;
}

void SdlAudioBackEnd::stopChannel(int channel) {
    const int slot = slotOf(channel);
    if (slot == musicSlot) {
        Mix_HaltMusic();
    } else if (slot >= 0) {
        Mix_HaltChannel(slot);
    }
}

void SdlAudioBackEnd::rewindChannel(int channel) {
    const int slot = slotOf(channel);
    if (slot == musicSlot) {
        Mix_RewindMusic();
        return;
    }
    if (slot < 0 || Mix_Playing(slot) == 0) {
        return;
    }
    // SDL2_mixer cannot seek a chunk: start it again on the same channel, which drops
    // the channel's panning and pause, so both are put back.
    const bool paused = Mix_Paused(slot) != 0;
    if (Mix_PlayChannel(slot, Mix_GetChunk(slot), 0) != slot) {
        return;
    }
    if (pans[slot] != -1) {
        setChannelPan(channel, pans[slot]);
    }
    if (paused) {
        Mix_Pause(slot);
    }
}

void SdlAudioBackEnd::setChannelVolume(int channel, int volume) {
    const int slot = slotOf(channel);
    if (slot == musicSlot) {
        Mix_VolumeMusic(mixerVolume(volume));
    } else if (slot >= 0) {
        Mix_Volume(slot, mixerVolume(volume));
    }
}

void SdlAudioBackEnd::setChannelPan(int channel, int pan) {
    const int slot = slotOf(channel);
    if (slot < 0 || slot == musicSlot) {
        return;
    }
    const SideLevels sides = panLevels(pan, 255);
    Mix_SetPanning(slot, static_cast<Uint8>(sides.left), static_cast<Uint8>(sides.right));
    pans[slot] = std::clamp(pan, 0, 255);
}

AudioBackEnd* vqlSdlAudioBackEnd() {
    // Never destroyed: the mixer thread may still be running while the process exits.
    static SdlAudioBackEnd* const backEnd = new SdlAudioBackEnd;
    return backEnd;
}
