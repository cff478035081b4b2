#pragma once

#include <cstdint>

#include "sound/audio_back_end.h"

// The audio library the sound objects play through, and whether it has been started.
struct SoundSystem {
    AudioBackEnd& backEnd;
    // Set by the first sound constructed, whether or not the start worked; never reset.
    bool audioStarted = false;
};

// One sound file and the ways to play it. The first object constructed on a sound system
// starts its library, once: 44100 Hz, 32 channels. Objects never close or free what they
// opened, and their destruction makes no audio call. No operation fails: with a null
// handle or a library that did not start, they play nothing and isPlaying is false.
class Sound {
  public:
    // Opens fileName, replacing (not freeing) the previous handle; true when it opened.
    virtual bool load(const char* fileName) = 0;
    // Starts the sound with the volume, if one was set.
    virtual void play() = 0;
    virtual void setPaused(bool paused) = 0;
    // True while the library plays this sound's last start, paused or not.
    virtual bool isPlaying() = 0;
    virtual void stop() = 0;
    // Back to the beginning: rewinds a playing sound, else starts it again.
    virtual void restart() = 0;
    // Remembers the volume for the next start and applies it now when playing.
    virtual void setVolume(std::int32_t v) = 0;

  protected:
    explicit Sound(SoundSystem& system);
    ~Sound() = default;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    AudioBackEnd& audio;
    // -1: none set, the library's default applies.
    std::int32_t volume = -1;
};

// A sound that plays on a channel of its own: the shared part of streams and samples.
// Pan and frequency have no setter; a kind derived for a test may set them.
class ChannelSound : public Sound {
  public:
    // Starts the sound on a new channel, with the attributes that are set in place before
    // anything is heard.
    void play() override;
    void setPaused(bool paused) override;
    bool isPlaying() override;
    void restart() override;
    void setVolume(std::int32_t v) override;

  protected:
    // The order in which play sets the attributes of a new channel: a stream's are pan,
    // volume, frequency, a sample's pan, frequency, volume. The order is not heard: the
    // channel stays paused until the last one is set, and each attribute goes to a setting
    // of its own in the library. Each kind keeps the order its calls have always come in, so
    // a back end, and a recording of its calls, sees the same calls from it as before.
    enum class AttributeOrder { PanVolumeFrequency, PanFrequencyVolume };

    ChannelSound(SoundSystem& system, AttributeOrder order);
    ~ChannelSound() = default;

    // Starts the sound from its beginning on a new channel, paused if asked; returns the
    // channel or -1.
    virtual std::int32_t startChannel(bool paused) = 0;
    // Moves the playing sound back to its beginning.
    virtual void rewind() = 0;

    std::int32_t channel = -1;
    // -1: the library's default; applied by play otherwise.
    std::int32_t frequency = -1;
    std::int32_t pan = -1;

  private:
    AttributeOrder order_;
};

// A file decoded while it plays (volume 0 to 255).
class StreamSound : public ChannelSound {
  public:
    explicit StreamSound(SoundSystem& system);

    bool load(const char* fileName) override;
    void stop() override;

  protected:
    std::int32_t startChannel(bool paused) override;
    void rewind() override;

    AudioStream* handle = nullptr;
};

// Module music (volume 0 to 256). It has no channel: every call names the module.
class ModuleSound : public Sound {
  public:
    explicit ModuleSound(SoundSystem& system);

    bool load(const char* fileName) override;
    void play() override;
    void setPaused(bool paused) override;
    bool isPlaying() override;
    void stop() override;
    void restart() override;
    void setVolume(std::int32_t v) override;

  protected:
    AudioModule* handle = nullptr;
};

// A file loaded whole into memory and played once per start (volume 0 to 255).
class SampleSound : public ChannelSound {
  public:
    explicit SampleSound(SoundSystem& system);

    bool load(const char* fileName) override;
    void stop() override;

  protected:
    std::int32_t startChannel(bool paused) override;
    void rewind() override;

    AudioSample* handle = nullptr;
};
