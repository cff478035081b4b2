#pragma once

#include <array>
#include <forward_list>
#include <map>

#include "sound/audio_back_end.h"

// The audio back end over SDL2 and SDL2_mixer.
//
// Streams and modules are Mix_Music: decoded as they play, in SDL2_mixer's one music slot,
// so starting one stops whichever was playing there. Samples are Mix_Chunk, played on the
// mixer channels. A channel number handed out is the mixer channel (or the music slot)
// plus 64 times a count of starts, so a number stops reaching anything once another sound
// has been started in its place.
//
// Mapping onto SDL2_mixer's ranges:
// - volume 0..255 of a channel becomes 0..128 (rounded up), module volume 0..256 becomes
//   0..128; values outside are clamped. Every start is at full volume until set.
// - pan 0..255 becomes left/right gains: 128 leaves both at full, towards 0 the right
//   side fades to silence, towards 255 the left. SDL2_mixer cannot pan the music slot
//   alone, so pan is ignored for streams.
// - frequency is ignored: SDL2_mixer 2.6 cannot change the rate of a playing sound, so
//   every sound plays at its own rate, converted to the mix rate.
// - a start "paused" makes no sound, but the library may already have moved it on by up to
//   one buffer (about 46 ms) before the pause took hold.
//
// Nothing of the libraries reaches the terminal: start() silences ALSA's and SDL's logging
// and the MP3 decoder's warnings before anything is opened, and keeps SDL's signal
// handlers out. Only close() frees what was loaded, and nothing closes the device: the
// object lives for the process.
class SdlAudioBackEnd final : public AudioBackEnd {
  public:
    void start(int mixRate, int channelCount) override;
    void close() override;

    AudioStream* openStream(const char* fileName) override;
    int playStream(AudioStream* stream, bool paused) override;
    void stopStream(AudioStream* stream) override;
    void rewindStream(AudioStream* stream) override;

    AudioModule* loadModule(const char* fileName) override;
    void playModule(AudioModule* module) override;
    void setModulePaused(AudioModule* module, bool paused) override;
    bool isModulePlaying(AudioModule* module) override;
    void stopModule(AudioModule* module) override;
    void setModuleVolume(AudioModule* module, int volume) override;

    AudioSample* loadSample(const char* fileName) override;
    int playSample(AudioSample* sample, bool paused) override;

    void setChannelPaused(int channel, bool paused) override;
    bool isChannelPlaying(int channel) override;
    void stopChannel(int channel) override;
    void rewindChannel(int channel) override;
    void setChannelVolume(int channel, int volume) override;
    void setChannelPan(int channel, int pan) override;

  private:
    static constexpr int maxChannels = 32;
    static constexpr int musicSlot = maxChannels;
    static constexpr int slotCount = 64;

    int newChannelNumber(int slot);
    // The slot the channel number still reaches, or -1.
    int slotOf(int channel) const;
    bool owns(const void* music) const;
    // Loads a stream or module into the music slot's kind, kept to be freed by close; null
    // when it cannot be loaded.
    void* loadMusic(const char* fileName);

    bool started = false;
    int channelCount = 0;
    int starts = 0;
    // The channel number of what was last started in each slot; -1 for none.
    std::array<int, maxChannels + 1> owners{};
    std::array<int, maxChannels> pans{};
    const void* currentMusic = nullptr;
    std::map<const AudioModule*, int> moduleVolumes;
    // Everything loaded, for close() to free. Lists, as growing a vector moves its pointers
    // with memmove, which _FORTIFY_SOURCE cannot check: the module then uses no libc call
    // that a hardened build leaves unchecked.
    std::forward_list<void*> loadedMusic;
    std::forward_list<void*> loadedChunks;
};

// Installs handlers that drop what ALSA, SDL and libmpg123 would print. Idempotent.
void silenceAudioLibraries();
