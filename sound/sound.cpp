#include "sound/sound.h"

namespace {

constexpr int mixRate = 44100;
constexpr int channelCount = 32;

}  // namespace

SoundSystem& processSoundSystem() {
    // Never destroyed: the mixer thread may still be running while the process exits.
    static SoundSystem* const system = new SoundSystem{platformAudioBackEnd()};
    return *system;
}

Sound::Sound(SoundSystem& system) : audio(system.backEnd) {
    if (!system.audioStarted) {
        audio.start(mixRate, channelCount);
        // Even a failed start counts: it is never tried again.
        system.audioStarted = true;
    }
}

// Streams

StreamSound::StreamSound(SoundSystem& system) : Sound(system) {}

bool StreamSound::load(const char* fileName) {
    handle = audio.openStream(fileName);
    return handle != nullptr;
}

void StreamSound::play() {
    if (pan == -1 && volume == -1 && frequency == -1) {
        channel = audio.playStream(handle, false);
        return;
    }
    // Start paused so the attributes are in place before anything is heard.
    channel = audio.playStream(handle, true);
    if (pan != -1) {
        audio.setChannelPan(channel, pan);
    }
    if (volume != -1) {
        audio.setChannelVolume(channel, volume);
    }
    if (frequency != -1) {
        audio.setChannelFrequency(channel, frequency);
    }
    audio.setChannelPaused(channel, false);
}

void StreamSound::setPaused(bool paused) {
    audio.setChannelPaused(channel, paused);
}

bool StreamSound::isPlaying() {
    return audio.isChannelPlaying(channel);
}

void StreamSound::stop() {
    audio.stopStream(handle);
    channel = -1;
}

void StreamSound::restart() {
    if (isPlaying()) {
        audio.rewindStream(handle);
    } else {
        stop();
        play();
    }
}

void StreamSound::setVolume(std::int32_t v) {
    volume = v;
    if (isPlaying()) {
        audio.setChannelVolume(channel, v);
    }
}

// Modules

ModuleSound::ModuleSound(SoundSystem& system) : Sound(system) {}

bool ModuleSound::load(const char* fileName) {
    handle = audio.loadModule(fileName);
    return handle != nullptr;
}

void ModuleSound::play() {
    if (volume != -1) {
        audio.setModuleVolume(handle, volume);
    }
    audio.playModule(handle);
}

void ModuleSound::setPaused(bool paused) {
    audio.setModulePaused(handle, paused);
}

bool ModuleSound::isPlaying() {
    return audio.isModulePlaying(handle);
}

void ModuleSound::stop() {
    audio.stopModule(handle);
}

void ModuleSound::restart() {
    stop();
    play();
}

void ModuleSound::setVolume(std::int32_t v) {
    volume = v;
    if (isPlaying()) {
        audio.setModuleVolume(handle, v);
    }
}

// Samples

SampleSound::SampleSound(SoundSystem& system) : Sound(system) {}

bool SampleSound::load(const char* fileName) {
    handle = audio.loadSample(fileName);
    return handle != nullptr;
}

void SampleSound::play() {
    if (pan == -1 && volume == -1 && frequency == -1) {
        channel = audio.playSample(handle, false);
        return;
    }
    // Start paused so the attributes are in place before anything is heard.
    channel = audio.playSample(handle, true);
    if (pan != -1) {
        audio.setChannelPan(channel, pan);
    }
    if (frequency != -1) {
        audio.setChannelFrequency(channel, frequency);
    }
    if (volume != -1) {
        audio.setChannelVolume(channel, volume);
    }
    audio.setChannelPaused(channel, false);
}

void SampleSound::setPaused(bool paused) {
    audio.setChannelPaused(channel, paused);
}

bool SampleSound::isPlaying() {
    return audio.isChannelPlaying(channel);
}

void SampleSound::stop() {
    audio.stopChannel(channel);
    channel = -1;
}

void SampleSound::restart() {
    if (isPlaying()) {
        audio.rewindChannel(channel);
    } else {
        stop();
        play();
    }
}

void SampleSound::setVolume(std::int32_t v) {
    volume = v;
    if (isPlaying()) {
        audio.setChannelVolume(channel, v);
    }
}
