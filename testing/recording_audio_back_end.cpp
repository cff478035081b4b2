/*
 * Stands in for a real audio device by turning each call into a line of text in calls and
 * answering from a little state of its own. The open and load calls hand out named handles, the
 * play calls mark channels or modules as started, and the stop calls and close undo that mark.
 * State changes come before the call is recorded, so an onCall callback sees their result.
 * Pausing, volume, pan and frequency are recorded only and never alter what the playing queries
 * answer.
 */
#include "testing/recording_audio_back_end.h"

namespace {

std::string text(bool value) {
    return value ? "true" : "false";
}

std::string pausedText(bool paused) {
    return paused ? "paused" : "unpaused";
}

}  // namespace

void RecordingAudioBackEnd::record(std::string call) {
    // The text is stored first because onCall receives a reference into calls, which holds only
    // until calls grows again.
    calls.push_back(std::move(call));
    if (onCall) {
        onCall(calls.back());
    }
}

const void* RecordingAudioBackEnd::open(const char* call, const std::string& kind,
                                        const char* fileName) {
    const void* handle = nullptr;
    if (unreadableFiles.count(fileName) == 0) {
        // All kinds share one count, so a stream opened first and a sample opened next are stream1
        // and sample2. An unreadable file uses up no number. Each name has its own heap
        // allocation, so its address stays valid as the vector grows.
        handles.push_back(std::make_unique<std::string>(kind + std::to_string(handles.size() + 1)));
        handle = handles.back().get();
    }
    record(std::string(call) + "(" + fileName + ") -> " + name(handle));
    return handle;
}

// A non-null handle must come from open, since it is read back as the string it points to.
std::string RecordingAudioBackEnd::name(const void* handle) const {
    return handle == nullptr ? "null" : *static_cast<const std::string*>(handle);
}

int RecordingAudioBackEnd::startChannel(const char* call, const void* handle, bool paused) {
    // A null handle gives -1 without using up a number: starts with a good, a null and a good
    // handle return 7, -1 and 8.
    const int channel = handle == nullptr ? -1 : nextChannel++;
    if (channel != -1) {
        startedChannels[channel] = clock == nullptr ? 0 : clock->millisecondsSinceStart();
    }
    record(std::string(call) + "(" + name(handle) + ", " + pausedText(paused) + ") -> " +
           std::to_string(channel));
    return channel;
}

void RecordingAudioBackEnd::start(int mixRate, int channelCount) {
    record("start(" + std::to_string(mixRate) + ", " + std::to_string(channelCount) + ")");
}

void RecordingAudioBackEnd::close() {
    // nextChannel and handles are kept, so later starts get fresh channel numbers and old handles
    // can still be named.
    startedChannels.clear();
    startedModules.clear();
    record("close()");
}

AudioStream* RecordingAudioBackEnd::openStream(const char* fileName) {
    return static_cast<AudioStream*>(const_cast<void*>(open("openStream", "stream", fileName)));
}

int RecordingAudioBackEnd::playStream(AudioStream* stream, bool paused) {
    return startChannel("playStream", stream, paused);
}

// Leaves the stream's channel marked as started; stopChannel or close removes it.
void RecordingAudioBackEnd::stopStream(AudioStream* stream) {
    record("stopStream(" + name(stream) + ")");
}

void RecordingAudioBackEnd::rewindStream(AudioStream* stream) {
    record("rewindStream(" + name(stream) + ")");
}

AudioModule* RecordingAudioBackEnd::loadModule(const char* fileName) {
    return static_cast<AudioModule*>(const_cast<void*>(open("loadModule", "module", fileName)));
}

void RecordingAudioBackEnd::playModule(AudioModule* module) {
    if (module != nullptr) {
        startedModules.insert(module);
    }
    record("playModule(" + name(module) + ")");
}

void RecordingAudioBackEnd::setModulePaused(AudioModule* module, bool paused) {
    record("setModulePaused(" + name(module) + ", " + text(paused) + ")");
}

bool RecordingAudioBackEnd::isModulePlaying(AudioModule* module) {
    // The clock plays no part here, and a null module is never in the set, so it reports false.
    const bool playing = soundsPlay && startedModules.count(module) != 0;
    record("isModulePlaying(" + name(module) + ") -> " + text(playing));
    return playing;
}

void RecordingAudioBackEnd::stopModule(AudioModule* module) {
    startedModules.erase(module);
    record("stopModule(" + name(module) + ")");
}

void RecordingAudioBackEnd::setModuleVolume(AudioModule* module, int volume) {
    record("setModuleVolume(" + name(module) + ", " + std::to_string(volume) + ")");
}

AudioSample* RecordingAudioBackEnd::loadSample(const char* fileName) {
    return static_cast<AudioSample*>(const_cast<void*>(open("loadSample", "sample", fileName)));
}

int RecordingAudioBackEnd::playSample(AudioSample* sample, bool paused) {
    return startChannel("playSample", sample, paused);
}

void RecordingAudioBackEnd::setChannelPaused(int channel, bool paused) {
    record("setChannelPaused(" + std::to_string(channel) + ", " + text(paused) + ")");
}

bool RecordingAudioBackEnd::isChannelPlaying(int channel) {
    const auto started = startedChannels.find(channel);
    // The unsigned difference stays right when the clock wraps past its 32-bit maximum. The end is
    // exclusive: started at 50 with soundMilliseconds 100, a channel plays at 149 and not at 150.
    const bool playing =
        soundsPlay && started != startedChannels.end() &&
        (clock == nullptr || clock->millisecondsSinceStart() - started->second < soundMilliseconds);
    record("isChannelPlaying(" + std::to_string(channel) + ") -> " + text(playing));
    return playing;
}

void RecordingAudioBackEnd::stopChannel(int channel) {
    startedChannels.erase(channel);
    record("stopChannel(" + std::to_string(channel) + ")");
}

// The start time stays as it was, so rewinding does not lengthen the time a channel reports
// playing.
void RecordingAudioBackEnd::rewindChannel(int channel) {
    record("rewindChannel(" + std::to_string(channel) + ")");
}

void RecordingAudioBackEnd::setChannelVolume(int channel, int volume) {
    record("setChannelVolume(" + std::to_string(channel) + ", " + std::to_string(volume) + ")");
}

void RecordingAudioBackEnd::setChannelPan(int channel, int pan) {
    record("setChannelPan(" + std::to_string(channel) + ", " + std::to_string(pan) + ")");
}

void RecordingAudioBackEnd::setChannelFrequency(int channel, int frequency) {
    record("setChannelFrequency(" + std::to_string(channel) + ", " + std::to_string(frequency) +
           ")");
}
