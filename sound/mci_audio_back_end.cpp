/*
 * Turns sound calls into MCI command strings sent through commands_. Open files live in sources_
 * and sampleDevices_, and channels_ maps the number of each running start to its device, so a
 * number whose start has ended finds nothing. Starts begin in startDevice and, unless close drops
 * everything, end in endStart. Nothing reports the end of a sound by itself: stillPlaying notices
 * it when asked. start must come before a file can be opened.
 */
#include "sound/mci_audio_back_end.h"

#include <algorithm>

#include "sound/audio_levels.h"

namespace {

// Device's defaults of 1000 must match this, since setAudio sends nothing for a value that is
// already set.
constexpr int fullVolume = 1000;

// Volume 100 becomes 393: 100 * 1000 / 255 is 392.2, rounded up.
int mciVolume(int volume) {
    return scaledVolume(volume, fullVolume);
}

}  // namespace

// Drops the reply; stillPlaying needs one and calls commands_ directly.
bool MciAudioBackEnd::send(const std::string& command) {
    std::string reply;
    return commands_.send(command, reply);
}

void MciAudioBackEnd::start(int, int channelCount) {
    // MCI needs no starting; each device is opened as it is needed.
    started_ = true;
    // A negative count becomes 0, with which playSample refuses every start.
    channelCount_ = std::max(channelCount, 0);
}

// Stream and sample handles point into sources_, so none may be used after this. The alias and
// start counters are not reset, so a later start does not begin again at old numbers.
void MciAudioBackEnd::close() {
    // A device that is left open when the process ends can bring the process down with it.
    for (const auto& source : sources_) {
        // A sample's source has no device of its own.
        if (source->device != nullptr) {
            send("close " + source->device->alias);
        }
    }
    for (const auto& device : sampleDevices_) {
        send("close " + device->alias);
    }
    channels_.clear();
    sampleDevices_.clear();
    sources_.clear();
    started_ = false;
}

// The counter moves on even when the open fails, so no attempt reuses an alias. The quotes keep a
// path with spaces together.
std::unique_ptr<MciAudioBackEnd::Device> MciAudioBackEnd::openDevice(const std::string& fileName) {
    auto device = std::make_unique<Device>();
    device->alias = "vql" + std::to_string(++aliases_);
    if (!send("open \"" + fileName + "\" type mpegvideo alias " + device->alias)) {
        return nullptr;
    }
    return device;
}

// Ends the device's previous start first, so its channel number stops working, then undoes the
// levels that start left behind. After volume 100 that is one command, back to 1000; a fresh
// device needs none. Returns -1 with no start recorded if MCI refuses.
int MciAudioBackEnd::startDevice(Device& device, bool paused) {
    endStart(device);
    setAudio(device, "volume", device.volume, fullVolume);
    setAudio(device, "left volume", device.left, fullVolume);
    setAudio(device, "right volume", device.right, fullVolume);
    const bool started = paused ? send("seek " + device.alias + " to start")
                                : send("play " + device.alias + " from 0");
    if (!started) {
        return -1;
    }
    // Wraps long before it could overflow; a number that old is long gone.
    starts_ = starts_ % 1000000000 + 1;
    device.channel = starts_;
    device.held = paused;
    channels_[device.channel] = &device;
    return device.channel;
}

MciAudioBackEnd::Device* MciAudioBackEnd::deviceOf(int channel) {
    const auto found = channels_.find(channel);
    return found == channels_.end() ? nullptr : found->second;
}

// Forgets the start. A stream's device stays open for the next one, but a sample's device is
// closed and destroyed here, so callers must not touch it afterwards.
void MciAudioBackEnd::endStart(Device& device) {
    if (device.channel != -1) {
        channels_.erase(device.channel);
        device.channel = -1;
    }
    device.held = false;
    if (device.closes) {
        send("close " + device.alias);
        std::erase_if(sampleDevices_, [&](const auto& d) { return d.get() == &device; });
    }
}

// A held device counts as playing without a query, because a paused start is only a seek and MCI
// would call it stopped. For the rest, a failed query or another mode ends the start.
bool MciAudioBackEnd::stillPlaying(Device& device) {
    if (device.held) {
        return true;
    }
    std::string mode;
    if (commands_.send("status " + device.alias + " mode", mode) &&
        (mode == "playing" || mode == "paused" || mode == "seeking")) {
        return true;
    }
    endStart(device);
    return false;
}

// current is the device's record of the last value asked for.
void MciAudioBackEnd::setAudio(Device& device, const char* item, int& current, int wanted) {
    if (current != wanted) {
        send("setaudio " + device.alias + " " + item + " to " + std::to_string(wanted));
        current = wanted;
    }
}

// Streams

AudioStream* MciAudioBackEnd::openStream(const char* fileName) {
    if (!started_ || fileName == nullptr) {
        return nullptr;
    }
    auto device = openDevice(fileName);
    if (device == nullptr) {
        return nullptr;
    }
    // Each Source is allocated on its own, so the handle stays good when the vector grows.
    sources_.push_back(std::make_unique<Source>(Source{fileName, std::move(device)}));
    return reinterpret_cast<AudioStream*>(sources_.back().get());
}

int MciAudioBackEnd::playStream(AudioStream* stream, bool paused) {
    if (stream == nullptr) {
        return -1;
    }
    return startDevice(*reinterpret_cast<Source*>(stream)->device, paused);
}

void MciAudioBackEnd::stopStream(AudioStream* stream) {
    if (stream == nullptr) {
        return;
    }
    Device& device = *reinterpret_cast<Source*>(stream)->device;
    // A device with no start gets no command.
    if (device.channel != -1) {
        send("stop " + device.alias);
        endStart(device);
    }
}

void MciAudioBackEnd::rewindStream(AudioStream* stream) {
    if (stream != nullptr) {
        // Without a start the channel is -1, which deviceOf does not find, so nothing is sent.
        rewindChannel(reinterpret_cast<Source*>(stream)->device->channel);
    }
}

// Samples

AudioSample* MciAudioBackEnd::loadSample(const char* fileName) {
    if (!started_ || fileName == nullptr) {
        return nullptr;
    }
    // Opened once to find out whether it can be played at all.
    const auto device = openDevice(fileName);
    if (device == nullptr) {
        return nullptr;
    }
    send("close " + device->alias);
    // The null device marks a sample: each play opens its own.
    sources_.push_back(std::make_unique<Source>(Source{fileName, nullptr}));
    return reinterpret_cast<AudioSample*>(sources_.back().get());
}

int MciAudioBackEnd::playSample(AudioSample* sample, bool paused) {
    if (sample == nullptr) {
        return -1;
    }
    // Starts that are over give their devices back first.
    for (std::size_t i = sampleDevices_.size(); i > 0; --i) {
        // Runs backwards because this may erase the entry; only entries already visited move down.
        stillPlaying(*sampleDevices_[i - 1]);
    }
    // Checked before opening, so a refused start uses up no device or alias.
    if (static_cast<int>(sampleDevices_.size()) >= channelCount_) {
        return -1;
    }
    auto device = openDevice(reinterpret_cast<Source*>(sample)->fileName);
    if (device == nullptr) {
        return -1;
    }
    const int channel = startDevice(*device, paused);
    // Set only after startDevice, whose endStart would otherwise close the device before it
    // played. A start that failed is therefore closed by hand below.
    device->closes = true;
    if (channel == -1) {
        send("close " + device->alias);
        return -1;
    }
    sampleDevices_.push_back(std::move(device));
    return channel;
}

// Channels

void MciAudioBackEnd::setChannelPaused(int channel, bool paused) {
    Device* device = deviceOf(channel);
    if (device == nullptr || device->held == paused) {
        return;
    }
    // "play" goes on from where the device stands, also after a paused start.
    if (paused ? send("pause " + device->alias) : send("play " + device->alias)) {
        // If MCI refuses, the old state stands and the call can be repeated.
        device->held = paused;
    }
}

bool MciAudioBackEnd::isChannelPlaying(int channel) {
    Device* device = deviceOf(channel);
    return device != nullptr && stillPlaying(*device);
}

void MciAudioBackEnd::stopChannel(int channel) {
    Device* device = deviceOf(channel);
    if (device == nullptr) {
        return;
    }
    // A sample's device is closed by endStart, which silences it without a stop.
    if (!device->closes) {
        send("stop " + device->alias);
    }
    endStart(*device);
}

void MciAudioBackEnd::rewindChannel(int channel) {
    Device* device = deviceOf(channel);
    // When this is false a sample's device is already destroyed, and a finished start must not be
    // brought back by a play.
    if (device == nullptr || !stillPlaying(*device)) {
        return;
    }
    // A seek leaves the device stopped, which is what a held device should stay.
    if (device->held) {
        send("seek " + device->alias + " to start");
    } else {
        send("play " + device->alias + " from 0");
    }
}

void MciAudioBackEnd::setChannelVolume(int channel, int volume) {
    if (Device* device = deviceOf(channel)) {
        setAudio(*device, "volume", device->volume, mciVolume(volume));
    }
}

void MciAudioBackEnd::setChannelPan(int channel, int pan) {
    Device* device = deviceOf(channel);
    if (device == nullptr) {
        return;
    }
    // Pan 64 gives left 1000 and right 500, so a centred device is sent the right volume alone.
    const SideLevels sides = panLevels(pan, fullVolume);
    setAudio(*device, "left volume", device->left, sides.left);
    setAudio(*device, "right volume", device->right, sides.right);
}
