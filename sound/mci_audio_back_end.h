#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sound/audio_back_end.h"

// Sends MCI command strings, the one way the MCI back end reaches the system.
class MciCommands {
  public:
    virtual ~MciCommands() = default;
    // Sends command; true when it succeeded, with the device's answer (if any) in reply.
    virtual bool send(const std::string& command, std::string& reply) = 0;
};

// The audio back end over the Windows multimedia API's MCI command strings, each sound
// file played by an "mpegvideo" device, which decodes with whatever the system has (MP3
// and WAV on every Windows).
//
// A stream is one device, opened by openStream and kept open; each start plays it from
// its beginning. A sample is only checked by loadSample; each start opens a device of its
// own, closed once it has stopped or finished, so one sample can sound several times at
// once, on at most channelCount devices. A channel number names one start, as the
// interface requires.
//
// Mapping onto MCI:
// - volume 0..255 becomes "setaudio ... volume" 0..1000, rounded up; every start is at full
//   volume until set.
// - pan 0..255 becomes the left and right volumes 0..1000: at 128 both full, towards 0 the
//   right fades to silence, towards 255 the left. Streams can be panned too.
// - frequency is ignored: MCI knows only a speed relative to the file's own rate.
// - modules cannot be played: Windows has no decoder for them, so the module calls are the
//   interface's own, and loadModule fails.
// - a start "paused" leaves the device at its beginning without playing it.
// - close closes every device still open.
// Failures of MCI (no device, an unplayable file) are silent, as the interface asks. A
// device belongs to the thread that opened it: every call must come from one thread.
class MciAudioBackEnd final : public AudioBackEnd {
  public:
    explicit MciAudioBackEnd(MciCommands& commands) : commands_(commands) {}

    void start(int mixRate, int channelCount) override;
    void close() override;

    AudioStream* openStream(const char* fileName) override;
    int playStream(AudioStream* stream, bool paused) override;
    void stopStream(AudioStream* stream) override;
    void rewindStream(AudioStream* stream) override;

    AudioSample* loadSample(const char* fileName) override;
    int playSample(AudioSample* sample, bool paused) override;

    void setChannelPaused(int channel, bool paused) override;
    bool isChannelPlaying(int channel) override;
    void stopChannel(int channel) override;
    void rewindChannel(int channel) override;
    void setChannelVolume(int channel, int volume) override;
    void setChannelPan(int channel, int pan) override;

  private:
    // One open MCI device.
    struct Device {
        std::string alias;
        int channel = -1;     // the start it plays, -1 for none
        bool held = false;    // paused by us, whatever MCI says of it
        bool closes = false;  // a sample's device: closed once its start is over
        int volume = 1000;
        int left = 1000;
        int right = 1000;
    };
    // What a handle points to: a stream's device, or a sample's file.
    struct Source {
        std::string fileName;
        std::unique_ptr<Device> device;
    };

    bool send(const std::string& command);
    std::unique_ptr<Device> openDevice(const std::string& fileName);
    int startDevice(Device& device, bool paused);
    Device* deviceOf(int channel);
    // Whether the device's start still sounds, paused or not; forgets it if not.
    bool stillPlaying(Device& device);
    void endStart(Device& device);
    void setAudio(Device& device, const char* item, int& current, int wanted);

    MciCommands& commands_;
    bool started_ = false;
    int channelCount_ = 0;
    int aliases_ = 0;
    int starts_ = 0;
    std::vector<std::unique_ptr<Source>> sources_;
    // The devices of samples' starts, until they are over.
    std::vector<std::unique_ptr<Device>> sampleDevices_;
    std::map<int, Device*> channels_;
};
