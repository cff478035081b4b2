#pragma once

// The calls the sound objects make into the audio library, behind one seam so that the
// objects can be tested against a recording fake and the library can be swapped.

// Opaque handles; null means "none" (a failed open) and is accepted by every call.
struct AudioStream;
struct AudioModule;
struct AudioSample;

// The audio library as the sound objects see it. Channels are numbers handed out by
// playStream and playSample; -1 means "no channel". A channel number names one start of
// one sound: once that sound has stopped or finished, the number no longer reaches
// anything, even if the library reuses its mixer channel for another sound.
//
// Each call's own version is that of a library that plays nothing: opens give null, starts
// -1, questions false, and the rest does nothing. A back end overrides what its library
// does, and leaves the rest (module music where there is no decoder for it, a rate its
// library cannot change) to these.
class AudioBackEnd {
  public:
    // Starts the library mixing at mixRate Hz with channelCount channels for samples.
    // Called at most once; when it fails, every later call is harmless and plays nothing.
    virtual void start(int /*mixRate*/, int /*channelCount*/) {}
    // Stops every sound and frees what was opened, so that the process can end at once, and
    // closes every device that the process's end would not close safely. Handles handed out
    // before must not be passed in again; channels reach nothing; later calls play nothing.
    // Harmless when the start failed or never came.
    virtual void close() {}

    // Opens a file to be decoded while it plays; null when it cannot be opened.
    virtual AudioStream* openStream(const char* /*fileName*/) { return nullptr; }
    // Starts a stream from its beginning, paused if asked; returns its channel or -1.
    virtual int playStream(AudioStream* /*stream*/, bool /*paused*/) { return -1; }
    // Stops the stream if it is playing.
    virtual void stopStream(AudioStream* /*stream*/) {}
    // Moves a playing stream back to its beginning.
    virtual void rewindStream(AudioStream* /*stream*/) {}

    // Loads a module (MOD, XM, S3M, IT and the like); null when it cannot be loaded.
    virtual AudioModule* loadModule(const char* /*fileName*/) { return nullptr; }
    // Starts a module from its beginning.
    virtual void playModule(AudioModule* /*module*/) {}
    virtual void setModulePaused(AudioModule* /*module*/, bool /*paused*/) {}
    // True while the module plays, paused or not.
    virtual bool isModulePlaying(AudioModule* /*module*/) { return false; }
    virtual void stopModule(AudioModule* /*module*/) {}
    // Master volume of a module, 0 (silent) to 256 (full); kept for its next start when
    // it is not playing.
    virtual void setModuleVolume(AudioModule* /*module*/, int /*volume*/) {}

    // Loads a whole sound file into memory; null when it cannot be loaded.
    virtual AudioSample* loadSample(const char* /*fileName*/) { return nullptr; }
    // Starts a sample once on a free channel, paused if asked; returns it or -1.
    virtual int playSample(AudioSample* /*sample*/, bool /*paused*/) { return -1; }

    virtual void setChannelPaused(int /*channel*/, bool /*paused*/) {}
    // True while the channel's sound plays, paused or not; false for -1.
    virtual bool isChannelPlaying(int /*channel*/) { return false; }
    virtual void stopChannel(int /*channel*/) {}
    // Moves the channel's sound back to its beginning.
    virtual void rewindChannel(int /*channel*/) {}
    // Volume 0 (silent) to 255 (full).
    virtual void setChannelVolume(int /*channel*/, int /*volume*/) {}
    // Pan 0 (left) to 255 (right), 128 in the middle.
    virtual void setChannelPan(int /*channel*/, int /*pan*/) {}
    // Playback rate in Hz.
    virtual void setChannelFrequency(int /*channel*/, int /*frequency*/) {}

  protected:
    ~AudioBackEnd() = default;
};

// The back end this platform's program plays through, made on the first call (which may
// load the audio library) and never destroyed. When the audio library cannot be loaded, it
// is one that plays nothing.
AudioBackEnd& platformAudioBackEnd();

// Called on main's thread before the audio library is loaded: has the library, and what it
// loads, send their messages anywhere but standard error, through their own settings in the
// environment (a setting the user made is left alone), and gives the threads they start a
// stack as large as the audio thread's, whatever `ulimit -s` says.
void prepareAudioLibrary();
