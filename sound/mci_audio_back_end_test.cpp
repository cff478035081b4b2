/*
 * Tests the MCI back end in two ways, neither needing a sound device. RecordingMci notes each
 * command and answers from lists the test fills, so the first tests compare exact command
 * sequences, cut into steps by take. SimulatedMci keeps devices, positions and volumes in pretend
 * time, and SimulatedMciHarness offers it to the shared AudioBackEndBehaviour suite, which can
 * then ask what would be heard. Aliases count every attempt to open, loadSample's trial included,
 * so the vql numbers expected here follow from the order of the calls.
 */
#include "sound/mci_audio_back_end.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sound/audio_back_end_behaviour_test.h"

namespace {

using Commands = std::vector<std::string>;

// Records the commands sent. Opens fail for files in unplayable; every device reports
// the mode in modes (default "playing").
class RecordingMci final : public MciCommands {
  public:
    // Every command succeeds except the opening of an unplayable file, even one for an alias that
    // was never opened. The order and wording of commands are left for the tests to compare.
    bool send(const std::string& command, std::string& reply) override {
        sent.push_back(command);
        for (const std::string& file : unplayable) {
            // The closing quote is part of the match, so a longer name with the same beginning is
            // not caught.
            if (command.rfind("open \"" + file + "\"", 0) == 0) {
                return false;
            }
        }
        std::istringstream words(command);
        std::string verb, alias, item;
        words >> verb >> alias >> item;
        if (verb == "status" && item == "mode") {
            // Looked up at each query, so a test ends a sound by setting its alias to "stopped"
            // between two calls.
            const auto mode = modes.find(alias);
            reply = mode == modes.end() ? "playing" : mode->second;
        }
        return true;
    }
    Commands sent;
    std::set<std::string> unplayable;
    std::map<std::string, std::string> modes;
};

// A back end already started with 32 channels over a recording MCI. Starting sends no command, so
// the first take holds only what the test itself caused.
struct MciBackEnd {
    MciBackEnd() { backEnd.start(44100, 32); }
    // The commands sent since the last call.
    Commands take() {
        // Swapping empties the record, so each expectation covers just the calls since the one
        // before.
        Commands taken;
        taken.swap(mci.sent);
        return taken;
    }
    // Declared before backEnd, which keeps a reference to it and must be built after it.
    RecordingMci mci;
    MciAudioBackEnd backEnd{mci};
};

// Follows one stream through play, pause, resume, rewind and stop, all on the device vql1. The
// open appears once, and the start's number is of no use after the stop.
TEST(MciAudioBackEnd, AStreamIsOneDeviceOpenedOnceAndPlayedFromItsStart) {
    MciBackEnd audio;
    AudioStream* stream = audio.backEnd.openStream("C:\\My Music\\Song.mp3");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(audio.take(), Commands{"open \"C:\\My Music\\Song.mp3\" type mpegvideo alias vql1"});
    const int channel = audio.backEnd.playStream(stream, false);
    EXPECT_EQ(audio.take(), Commands{"play vql1 from 0"});
    EXPECT_TRUE(audio.backEnd.isChannelPlaying(channel));
    EXPECT_EQ(audio.take(), Commands{"status vql1 mode"});
    audio.backEnd.setChannelPaused(channel, true);
    audio.backEnd.setChannelPaused(channel, false);
    audio.backEnd.rewindStream(stream);
    audio.backEnd.stopStream(stream);
    // Pausing and resuming ask nothing first; the status query comes from the rewind, which must
    // not restart a sound that has ended.
    EXPECT_EQ(audio.take(), (Commands{"pause vql1", "play vql1", "status vql1 mode",
                                      "play vql1 from 0", "stop vql1"}));
    EXPECT_FALSE(audio.backEnd.isChannelPlaying(channel));
    audio.backEnd.stopChannel(channel);
    EXPECT_EQ(audio.take(), Commands{}) << "a stopped start is out of reach";
}

// Checks the numbers sent to MCI, and that a value the device already has causes no command.
TEST(MciAudioBackEnd, VolumeAndPanBecomeSetaudioCommands) {
    MciBackEnd audio;
    AudioStream* stream = audio.backEnd.openStream("song.mp3");
    const int channel = audio.backEnd.playStream(stream, false);
    audio.take();
    // Six volumes give five commands. 255 is 1000, already set; 100 is 392.2, rounded up to 393; 1
    // is 3.9, rounded up to 4; 300 is cut to 1000 and -5 raised to 0.
    for (const int volume : {255, 100, 1, 0, 300, -5}) {
        audio.backEnd.setChannelVolume(channel, volume);
    }
    EXPECT_EQ(audio.take(), (Commands{"setaudio vql1 volume to 393", "setaudio vql1 volume to 4",
                                      "setaudio vql1 volume to 0", "setaudio vql1 volume to 1000",
                                      "setaudio vql1 volume to 0"}))
        << "rounded up and clamped; full volume is already set";
    // Up to pan 128 the left side stays at 1000, so only right volumes are sent: 0, 500, 1000. At
    // 255 the right side stays full and the left drops to 0.
    audio.backEnd.setChannelPan(channel, 0);
    audio.backEnd.setChannelPan(channel, 64);
    audio.backEnd.setChannelPan(channel, 128);
    audio.backEnd.setChannelPan(channel, 255);
    // Adds nothing to the commands expected below, as MCI has no matching setting.
    audio.backEnd.setChannelFrequency(channel, 22050);
    EXPECT_EQ(audio.take(),
              (Commands{"setaudio vql1 right volume to 0", "setaudio vql1 right volume to 500",
                        "setaudio vql1 right volume to 1000", "setaudio vql1 left volume to 0"}));
    // The next start is at full volume and in the middle again.
    audio.backEnd.playStream(stream, true);
    // The last volume was 0 and the last pan left the left side at 0, so these two are put back.
    // The right side was already at 1000 and is not sent.
    EXPECT_EQ(audio.take(), (Commands{"setaudio vql1 volume to 1000",
                                      "setaudio vql1 left volume to 1000", "seek vql1 to start"}));
}

// Whichever side the last pan turned down, the next start of the stream has it up again.
TEST(MciAudioBackEnd, AStartAfterAPanIsInTheMiddleAgain) {
    // A pan given to the first start, and the commands the second start must then send.
    struct Case {
        int pan;
        Commands start;
    };
    const Case cases[] = {
        {0, {"setaudio vql1 right volume to 1000", "play vql1 from 0"}},
        {64, {"setaudio vql1 right volume to 1000", "play vql1 from 0"}},
        {255, {"setaudio vql1 left volume to 1000", "play vql1 from 0"}},
        {128, {"play vql1 from 0"}},
    };
    // A new back end for each case keeps the alias at vql1 and the levels at their defaults.
    for (const Case& c : cases) {
        MciBackEnd audio;
        AudioStream* stream = audio.backEnd.openStream("song.mp3");
        audio.backEnd.setChannelPan(audio.backEnd.playStream(stream, false), c.pan);
        // Stopping does not touch the levels; they are put back by the next start. The take after
        // it removes the stop and pan commands from the comparison.
        audio.backEnd.stopStream(stream);
        audio.take();
        audio.backEnd.playStream(stream, false);
        EXPECT_EQ(audio.take(), c.start) << c.pan;
    }
}

// A paused start is only a seek, after which MCI reports "stopped", just as it does for a sound
// that is over. The back end must tell the two apart by its own held flag.
TEST(MciAudioBackEnd, APausedStartIsHeldAtTheBeginningUntilResumed) {
    MciBackEnd audio;
    AudioStream* stream = audio.backEnd.openStream("song.mp3");
    // Set for the whole test: it stands first for the held device and later for the sound having
    // ended.
    audio.mci.modes["vql1"] = "stopped";
    audio.take();
    const int channel = audio.backEnd.playStream(stream, true);
    EXPECT_TRUE(audio.backEnd.isChannelPlaying(channel));
    audio.backEnd.rewindChannel(channel);
    // One seek is the paused start and the other the rewind, which keeps the device held instead
    // of playing it.
    EXPECT_EQ(audio.take(), (Commands{"seek vql1 to start", "seek vql1 to start"}))
        << "held by us: MCI is not asked";
    audio.backEnd.setChannelPaused(channel, false);
    // No "from 0" here: the device goes on from where the seek left it.
    EXPECT_EQ(audio.take(), Commands{"play vql1"});
    // Played to its end.
    EXPECT_FALSE(audio.backEnd.isChannelPlaying(channel));
    // The query just before ended the start, so this number finds no device and the status remains
    // the only command.
    audio.backEnd.setChannelVolume(channel, 10);
    EXPECT_EQ(audio.take(), Commands{"status vql1 mode"});
}

// vql1 is loadSample's trial, closed at once. The two starts then get vql2 and vql3, so they can
// sound together and end separately.
TEST(MciAudioBackEnd, EachStartOfASampleHasADeviceClosedWhenItIsOver) {
    MciBackEnd audio;
    AudioSample* sample = audio.backEnd.loadSample("ping.wav");
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(audio.take(),
              (Commands{"open \"ping.wav\" type mpegvideo alias vql1", "close vql1"}));
    const int first = audio.backEnd.playSample(sample, false);
    const int second = audio.backEnd.playSample(sample, false);
    EXPECT_NE(first, second);
    // The status query for vql2 comes from the second playSample, which first looks for finished
    // starts to give back.
    EXPECT_EQ(audio.take(),
              (Commands{"open \"ping.wav\" type mpegvideo alias vql2", "play vql2 from 0",
                        "status vql2 mode", "open \"ping.wav\" type mpegvideo alias vql3",
                        "play vql3 from 0"}));
    // A sample's device is closed without a stop, while the other start ends through the query
    // that finds it stopped.
    audio.backEnd.stopChannel(first);
    audio.mci.modes["vql3"] = "stopped";
    EXPECT_FALSE(audio.backEnd.isChannelPlaying(second));
    EXPECT_EQ(audio.take(), (Commands{"close vql2", "status vql3 mode", "close vql3"}));
}

// A device left open when the process ends takes the process down with it.
TEST(MciAudioBackEnd, CloseClosesEveryDeviceStillOpenAndThenNothingPlays) {
    MciBackEnd audio;
    AudioStream* stream = audio.backEnd.openStream("Song.mp3");
    AudioSample* sample = audio.backEnd.loadSample("ping.wav");
    const int streamChannel = audio.backEnd.playStream(stream, false);
    const int ended = audio.backEnd.playSample(sample, false);
    const int sampleChannel = audio.backEnd.playSample(sample, false);
    // Changed only now, because the second playSample would otherwise have found vql3 finished and
    // closed it itself.
    audio.mci.modes["vql3"] = "stopped";
    EXPECT_FALSE(audio.backEnd.isChannelPlaying(ended));
    audio.take();

    audio.backEnd.close();
    EXPECT_EQ(audio.take(), (Commands{"close vql1", "close vql4"}))
        << "the stream's device and the sample start that still plays";
    // Channel numbers may still be asked about after close, unlike the handles, whose sources are
    // gone.
    EXPECT_FALSE(audio.backEnd.isChannelPlaying(streamChannel));
    EXPECT_FALSE(audio.backEnd.isChannelPlaying(sampleChannel));
    EXPECT_EQ(audio.backEnd.openStream("Song.mp3"), nullptr);
    audio.backEnd.close();
    EXPECT_EQ(audio.take(), Commands{}) << "nothing is closed twice, nothing opened again";
}

// With two channels, vql2 and vql3 fill both places and the third start is refused. Loading does
// not count, since its trial device is closed at once.
TEST(MciAudioBackEnd, NoMoreSampleStartsThanChannels) {
    RecordingMci mci;
    MciAudioBackEnd backEnd(mci);
    backEnd.start(44100, 2);
    AudioSample* sample = backEnd.loadSample("ping.wav");
    EXPECT_NE(backEnd.playSample(sample, false), -1);
    EXPECT_NE(backEnd.playSample(sample, false), -1);
    EXPECT_EQ(backEnd.playSample(sample, false), -1);
    // The next playSample finds vql2 stopped and closes it before counting, which leaves one
    // device and room for another.
    mci.modes["vql2"] = "stopped";
    EXPECT_NE(backEnd.playSample(sample, false), -1) << "a finished start makes room";
}

// A failed open is the last command for that file: there is no device to close. Null handles and
// unknown channels must not reach MCI at all.
TEST(MciAudioBackEnd, FailuresAndModulesSendNothingMore) {
    MciBackEnd audio;
    audio.mci.unplayable = {"missing.mp3"};
    EXPECT_EQ(audio.backEnd.openStream("missing.mp3"), nullptr);
    EXPECT_EQ(audio.backEnd.loadSample("missing.mp3"), nullptr);
    EXPECT_EQ(audio.backEnd.loadModule("tune.mod"), nullptr);
    // The failed stream used up vql1, so the sample's trial is vql2. The module call adds no
    // command.
    EXPECT_EQ(audio.take(), (Commands{"open \"missing.mp3\" type mpegvideo alias vql1",
                                      "open \"missing.mp3\" type mpegvideo alias vql2"}));
    EXPECT_EQ(audio.backEnd.playStream(nullptr, false), -1);
    EXPECT_EQ(audio.backEnd.playSample(nullptr, false), -1);
    audio.backEnd.stopStream(nullptr);
    audio.backEnd.rewindStream(nullptr);
    audio.backEnd.playModule(nullptr);
    audio.backEnd.setModuleVolume(nullptr, 10);
    EXPECT_FALSE(audio.backEnd.isModulePlaying(nullptr));
    // Starts are numbered from 1, so -1 and 0 cannot name one, and 7 has not been given out.
    for (const int channel : {-1, 0, 7}) {
        audio.backEnd.setChannelPaused(channel, true);
        EXPECT_FALSE(audio.backEnd.isChannelPlaying(channel));
        audio.backEnd.rewindChannel(channel);
        audio.backEnd.setChannelVolume(channel, 10);
        audio.backEnd.setChannelPan(channel, 10);
        audio.backEnd.stopChannel(channel);
    }
    EXPECT_EQ(audio.take(), Commands{});
}

// A pretend MCI that plays files of known lengths in pretend time and works out what
// would be heard. It refuses any command it does not know, as MCI does.
class SimulatedMci final : public MciCommands {
  public:
    // The files that can be opened, with their lengths; a name not listed here fails to open.
    std::map<std::string, double> fileSeconds;

    // Splits a command into a verb, a name and the rest, and checks the rest exactly, so a
    // misspelt command from the back end fails instead of passing unnoticed. File names must have
    // no spaces, since the name is read as one word.
    bool send(const std::string& command, std::string& reply) override {
        std::istringstream words(command);
        std::string verb, name;
        words >> verb >> name;
        if (verb == "open") {
            std::string type, mpegvideo, aliasWord, alias;
            words >> type >> mpegvideo >> aliasWord >> alias;
            // Takes off the quotes the back end puts around the file name.
            const auto file = fileSeconds.find(name.substr(1, name.size() - 2));
            // An alias still in use is refused too, so a device the back end forgot to close
            // cannot be silently replaced.
            if (file == fileSeconds.end() || type != "type" || mpegvideo != "mpegvideo" ||
                aliasWord != "alias" || devices.count(alias) != 0) {
                return false;
            }
            // A new device stands stopped at 0 with all levels at 1000, the same as the back end
            // assumes for a fresh Device.
            devices[alias] = Device{file->second};
            return true;
        }
        const auto found = devices.find(name);
        // Commands to a device that is not open, or was closed, fail here.
        if (found == devices.end()) {
            return false;
        }
        Device& device = found->second;
        std::string rest;
        // The rest keeps its leading space, hence " from 0" and " to start" in the comparisons.
        std::getline(words, rest);
        if (verb == "close" && rest.empty()) {
            devices.erase(found);
        } else if (verb == "play" && (rest.empty() || rest == " from 0")) {
            // A plain play resumes at the old position, which is how a pause and a paused start
            // are continued.
            device.position = rest.empty() ? device.position : 0;
            device.mode = "playing";
        } else if (verb == "pause" && rest.empty()) {
            // Pausing a stopped device succeeds but leaves it stopped.
            device.mode = device.mode == "playing" ? "paused" : device.mode;
        } else if (verb == "stop" && rest.empty()) {
            device.mode = "stopped";
        } else if (verb == "seek" && rest == " to start") {
            device.position = 0;
            // Seeking stops the device, so a rewind of a playing sound needs "play from 0"
            // instead.
            device.mode = "stopped";
        } else if (verb == "status" && rest == " mode") {
            reply = device.mode;
        } else if (verb == "setaudio") {
            return setAudio(device, rest);
        } else {
            return false;
        }
        return true;
    }

    // Lets seconds pass; devices that reach their end stop.
    void advance(double seconds) {
        // Only playing devices move, so paused and held ones keep their position. A 1 s file at
        // 0.9 s stops when 0.2 s pass.
        for (auto& [alias, device] : devices) {
            if (device.mode == "playing") {
                device.position += seconds;
                if (device.position >= device.seconds) {
                    device.mode = "stopped";
                }
            }
        }
    }

    // The loudest playing device on each side, a full-volume tone being 1.
    Heard heard() const {
        Heard heard;
        for (const auto& [alias, device] : devices) {
            if (device.mode == "playing") {
                // Both settings go up to 1000, so dividing by 1e6 gives 1 for full volume; with a
                // side at 500 it gives 0.5. Taking the maximum means that sounds playing together
                // do not add up.
                heard.left = std::max(heard.left, device.volume * device.left / 1e6);
                heard.right = std::max(heard.right, device.volume * device.right / 1e6);
            }
        }
        return heard;
    }

  private:
    struct Device {
        double seconds = 0;
        double position = 0;
        std::string mode = "stopped";
        int volume = 1000;
        int left = 1000;
        int right = 1000;
    };

    // Accepts "volume to N", "left volume to N" and "right volume to N" with N from 0 to 1000.
    // Nothing is changed unless the whole command is valid.
    static bool setAudio(Device& device, const std::string& rest) {
        std::istringstream words(rest);
        std::string item, to;
        // Stays -1 when the number is missing, so that the range check refuses the command.
        int value = -1;
        words >> item;
        int* target = &device.volume;
        if (item == "left" || item == "right") {
            target = item == "left" ? &device.left : &device.right;
            words >> item;
        }
        words >> to >> value;
        // Reading the number as the last word reaches the end of the text; anything after it
        // leaves eof false and is refused.
        if (item != "volume" || to != "to" || value < 0 || value > 1000 || !words.eof()) {
            return false;
        }
        *target = value;
        return true;
    }

    // Keyed by alias; closing a device removes it, after which its alias may be opened again.
    std::map<std::string, Device> devices;
};

// The MCI back end over the pretend MCI, in this process.
class SimulatedMciHarness final : public AudioHarness {
  public:
    SimulatedMciHarness() { backEnd_.start(44100, 32); }
    AudioBackEnd& backEnd() override { return backEnd_; }
    std::string toneFile(double seconds) override {
        // The number of files so far makes each name new: tone0.wav, then tone1.wav. None has a
        // space, which the pretend MCI could not read.
        const std::string name = "tone" + std::to_string(mci_.fileSeconds.size()) + ".wav";
        mci_.fileSeconds[name] = seconds;
        return name;
    }
    std::string moduleFile() override { return ""; }
    // Takes 0.2 s of pretend time and hears the middle of it, so a sound with 0.1 s or less left
    // is already silent.
    Heard listen() override {
        mci_.advance(0.1);
        const Heard heard = mci_.heard();
        mci_.advance(0.1);
        return heard;
    }
    void wait(double seconds) override { mci_.advance(seconds); }

  private:
    // Must stay above backEnd_, which holds a reference to it.
    SimulatedMci mci_;
    MciAudioBackEnd backEnd_{mci_};
};

// Runs the shared suite's tests against the pretend MCI, so the back end is held to the
// interface's behaviour and not only to its command strings.
INSTANTIATE_TEST_SUITE_P(Mci, AudioBackEndBehaviour,
                         testing::Values(BehaviourTarget{"SimulatedMci",
                                                         [](const auto& body) {
                                                             // Built anew for each body, so no device, file or
                                                             // level carries over from one test to the next.
                                                             SimulatedMciHarness harness;
                                                             body(harness);
                                                         }}),
                         behaviourTargetName);

}  // namespace
