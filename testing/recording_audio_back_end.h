#pragma once

// Test-only: an audio back end that plays nothing and records every call.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "random/clocks.h"
#include "sound/audio_back_end.h"

// Records each call as text, e.g. "playStream(stream1, paused) -> 7". Opens succeed but
// for the names in unreadableFiles; starts hand out channels 7, 8, ... (-1 for a null
// handle). Whatever was started and not stopped (nor closed) reports playing while
// soundsPlay is true and, with a clock, until soundMilliseconds have passed on it since its
// start.
class RecordingAudioBackEnd final : public AudioBackEnd {
  public:
    std::vector<std::string> calls;
    std::set<std::string> unreadableFiles;
    bool soundsPlay = true;
    const Clocks* clock = nullptr;
    std::uint32_t soundMilliseconds = 0;
    // Runs with each call's text once it is recorded, on the thread that made the call.
    std::function<void(const std::string& call)> onCall;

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
    void setChannelFrequency(int channel, int frequency) override;

  private:
    // Returns a new handle, or null for an unreadable file, and records the open.
    const void* open(const char* call, const std::string& kind, const char* fileName);
    std::string name(const void* handle) const;
    int startChannel(const char* call, const void* handle, bool paused);
    void record(std::string call);

    // One entry per handle handed out; a handle is the address of its entry's name.
    std::vector<std::unique_ptr<std::string>> handles;
    // Each started channel with the clock's time of its start.
    std::map<int, std::uint32_t> startedChannels;
    std::set<const void*> startedModules;
    int nextChannel = 7;
};
