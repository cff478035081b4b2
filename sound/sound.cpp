/*
 * Turns operations on sounds into calls on the audio back end, keeping a handle, a channel number
 * and the attributes for the next start. Constructing a sound starts the back end if its
 * SoundSystem has not done so; load then fills the handle, play gets a channel from the concrete
 * kind through startChannel, and later calls address that channel. Streams and samples share this
 * path, while a module is addressed by its handle throughout. What the back end answers to
 * isPlaying decides whether a new volume is applied at once or only kept.
 */
#include "sound/sound.h"

namespace {

constexpr int mixRate = 44100;
constexpr int channelCount = 32;

}  // namespace

Sound::Sound(SoundSystem& system) : audio(system.backEnd) {
    if (!system.audioStarted) {
        audio.start(mixRate, channelCount);
        // Even a failed start counts: it is never tried again.
        system.audioStarted = true;
    }
}

// Streams and samples

ChannelSound::ChannelSound(SoundSystem& system, AttributeOrder order)
    : Sound(system), order_(order) {}

void ChannelSound::play() {
    // With nothing to set, one unpaused start is enough. Any value other than -1, even a pan of 0,
    // takes the paused path below.
    if (pan == -1 && volume == -1 && frequency == -1) {
        channel = startChannel(false);
        return;
    }
    // Start paused so the attributes are in place before anything is heard.
    channel = startChannel(true);
    const auto applyVolume = [this] {
        if (volume != -1) {
            audio.setChannelVolume(channel, volume);
        }
    };
    const auto applyFrequency = [this] {
        if (frequency != -1) {
            audio.setChannelFrequency(channel, frequency);
        }
    };
    if (pan != -1) {
        audio.setChannelPan(channel, pan);
    }
    // Why the two kinds differ: see AttributeOrder.
    if (order_ == AttributeOrder::PanVolumeFrequency) {
        applyVolume();
        applyFrequency();
    } else {
        applyFrequency();
        applyVolume();
    }
    // The result of the start is not checked, so after a failed one the back end gets these calls
    // with channel -1.
    audio.setChannelPaused(channel, false);
}

void ChannelSound::setPaused(bool paused) {
    audio.setChannelPaused(channel, paused);
}

bool ChannelSound::isPlaying() {
    return audio.isChannelPlaying(channel);
}

void ChannelSound::restart() {
    if (isPlaying()) {
        rewind();
    } else {
        stop();
        play();
    }
}

void ChannelSound::setVolume(std::int32_t v) {
    volume = v;
    if (isPlaying()) {
        audio.setChannelVolume(channel, v);
    }
}

StreamSound::StreamSound(SoundSystem& system)
    : ChannelSound(system, AttributeOrder::PanVolumeFrequency) {}

bool StreamSound::load(const char* fileName) {
    handle = audio.openStream(fileName);
    return handle != nullptr;
}

void StreamSound::stop() {
    audio.stopStream(handle);
    channel = -1;
}

std::int32_t StreamSound::startChannel(bool paused) {
    return audio.playStream(handle, paused);
}

void StreamSound::rewind() {
    audio.rewindStream(handle);
}

SampleSound::SampleSound(SoundSystem& system)
    : ChannelSound(system, AttributeOrder::PanFrequencyVolume) {}

bool SampleSound::load(const char* fileName) {
    handle = audio.loadSample(fileName);
    return handle != nullptr;
}

void SampleSound::stop() {
    // Reaches only the channel of the last start: after two plays on channels 7 and 8 this stops
    // 8, and 7 plays on.
    audio.stopChannel(channel);
    channel = -1;
}

std::int32_t SampleSound::startChannel(bool paused) {
    return audio.playSample(handle, paused);
}

void SampleSound::rewind() {
    audio.rewindChannel(channel);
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

// Unlike a channel sound, a module is stopped and started whether or not it is playing, and play
// applies a set volume again.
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
