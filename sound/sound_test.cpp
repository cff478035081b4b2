// The sound objects against a recording back end: which library calls each operation makes.

#include "sound/sound.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/recording_audio_back_end.h"

namespace {

using Calls = std::vector<std::string>;

// Pan and frequency have no setter; these expose them so a test can set them.
class TunedStream : public StreamSound {
  public:
    using StreamSound::frequency;
    using StreamSound::pan;
    using StreamSound::StreamSound;
};

class TunedSample : public SampleSound {
  public:
    using SampleSound::frequency;
    using SampleSound::pan;
    using SampleSound::SampleSound;
};

// The order of the members matters, as they are initialised from top to bottom: system refers to
// backEnd, and each sound's constructor uses system. The stream comes first, so it is the one that
// makes the start call.
struct Sounds {
    RecordingAudioBackEnd backEnd;
    SoundSystem system{backEnd};
    TunedStream stream{system};
    ModuleSound module{system};
    TunedSample sample{system};
};

// The three sounds of the fixture share one system and record a single start between them; a
// fourth object on the same system adds none.
TEST(SoundStart, FirstObjectStartsTheLibraryOnceForAllKinds) {
    Sounds sounds;
    EXPECT_EQ(sounds.backEnd.calls, Calls{"start(44100, 32)"});
    EXPECT_TRUE(sounds.system.audioStarted);

    StreamSound another(sounds.system);
    EXPECT_EQ(sounds.backEnd.calls, Calls{"start(44100, 32)"});
}

TEST(SoundStart, AStartedSystemIsNotStartedAgain) {
    RecordingAudioBackEnd backEnd;
    // The second value presets audioStarted, so the constructor skips the start and nothing is
    // recorded.
    SoundSystem system{backEnd, true};
    SampleSound sample(system);
    EXPECT_EQ(backEnd.calls, Calls{});
}

TEST(SoundStart, NewObjectsAreNotPlaying) {
    Sounds sounds;
    sounds.backEnd.calls.clear();
    EXPECT_FALSE(sounds.stream.isPlaying());
    EXPECT_FALSE(sounds.module.isPlaying());
    EXPECT_FALSE(sounds.sample.isPlaying());
    // A new object still asks the back end, with channel -1 or a null handle. The false is the
    // back end's answer, not the result of a check in the sound.
    EXPECT_EQ(sounds.backEnd.calls,
              (Calls{"isChannelPlaying(-1) -> false", "isModulePlaying(null) -> false",
                     "isChannelPlaying(-1) -> false"}));
}

enum class Kind { Stream, Module, Sample };

// Gives the sound as its base type, so that one operation can run on all three kinds. Sample
// leaves the switch by break, which gives the function a return on its last path.
Sound& soundOf(Sounds& sounds, Kind kind) {
    switch (kind) {
        case Kind::Stream:
            return sounds.stream;
        case Kind::Module:
            return sounds.module;
        case Kind::Sample:
            break;
    }
    return sounds.sample;
}

// An operation on a sound that was loaded and started on channel 7, and what each kind
// asks of the library for it.
struct OperationCase {
    const char* name;
    // Goes into the back end's soundsPlay after the first start. False stands for a sound that has
    // run to its end while the object still holds its channel, 7.
    bool stillPlaying;
    std::function<void(Sound&)> operation;
    // What the operation alone records for each kind; the calls of load and the first play are
    // cleared before it runs.
    Calls stream;
    Calls module;
    Calls sample;
};

// The first start got channel 7, so a second start within a case shows up as channel 8. A module
// has no channel and appears as module1 throughout.
const OperationCase operationCases[] = {
    {"PlayAgainKeepsTheEarlierChannelPlaying",
     true,
     [](Sound& s) { s.play(); },
     {"playStream(stream1, unpaused) -> 8"},
     {"playModule(module1)"},
     {"playSample(sample1, unpaused) -> 8"}},
    {"SetVolumeWhilePlayingAppliesIt",
     true,
     [](Sound& s) { s.setVolume(100); },
     {"isChannelPlaying(7) -> true", "setChannelVolume(7, 100)"},
     {"isModulePlaying(module1) -> true", "setModuleVolume(module1, 100)"},
     {"isChannelPlaying(7) -> true", "setChannelVolume(7, 100)"}},
    {"SetVolumeWhenFinishedWaitsForThePausedStart",
     false,
     [](Sound& s) {
         // The sound has finished, so setVolume only stores 100. As volume is then no longer -1,
         // play starts paused and applies it to the new channel 8, not to 7.
         s.setVolume(100);
         s.play();
     },
     {"isChannelPlaying(7) -> false", "playStream(stream1, paused) -> 8",
      "setChannelVolume(8, 100)", "setChannelPaused(8, false)"},
     {"isModulePlaying(module1) -> false", "setModuleVolume(module1, 100)", "playModule(module1)"},
     {"isChannelPlaying(7) -> false", "playSample(sample1, paused) -> 8",
      "setChannelVolume(8, 100)", "setChannelPaused(8, false)"}},
    {"RestartWhilePlayingRewindsAndKeepsTheChannel",
     true,
     [](Sound& s) {
         s.restart();
         // The added query shows which channel the object holds afterwards: still 7, because a
         // rewind starts nothing.
         s.isPlaying();
     },
     {"isChannelPlaying(7) -> true", "rewindStream(stream1)", "isChannelPlaying(7) -> true"},
     {"stopModule(module1)", "playModule(module1)", "isModulePlaying(module1) -> true"},
     {"isChannelPlaying(7) -> true", "rewindChannel(7)", "isChannelPlaying(7) -> true"}},
    {"RestartWhenFinishedStopsAndStartsAgain",
     false,
     [](Sound& s) {
         s.restart();
         // Here the query names channel 8, which shows that the restart stored the channel of the
         // new start.
         s.isPlaying();
     },
     {"isChannelPlaying(7) -> false", "stopStream(stream1)", "playStream(stream1, unpaused) -> 8",
      "isChannelPlaying(8) -> false"},
     {"stopModule(module1)", "playModule(module1)", "isModulePlaying(module1) -> false"},
     {"isChannelPlaying(7) -> false", "stopChannel(7)", "playSample(sample1, unpaused) -> 8",
      "isChannelPlaying(8) -> false"}},
    {"StopForgetsTheChannel",
     true,
     [](Sound& s) {
         s.stop();
         // Streams and samples now ask about channel -1, while the module keeps its handle and
         // still asks about module1.
         s.isPlaying();
     },
     {"stopStream(stream1)", "isChannelPlaying(-1) -> false"},
     {"stopModule(module1)", "isModulePlaying(module1) -> false"},
     {"stopChannel(7)", "isChannelPlaying(-1) -> false"}},
    {"SetPaused",
     true,
     [](Sound& s) { s.setPaused(true); },
     {"setChannelPaused(7, true)"},
     {"setModulePaused(module1, true)"},
     {"setChannelPaused(7, true)"}},
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const OperationCase& operationCase, std::ostream* out) {
    *out << operationCase.name;
}

class SoundOperation : public testing::TestWithParam<OperationCase> {};

TEST_P(SoundOperation, MakesTheLibraryCallsOfEachKind) {
    const OperationCase& c = GetParam();
    for (const Kind kind : {Kind::Stream, Kind::Module, Kind::Sample}) {
        // A fresh fixture for each kind starts the recorder's numbering again, so every
        // expectation can speak of handle 1 and channel 7.
        Sounds sounds;
        Sound& sound = soundOf(sounds, kind);
        ASSERT_TRUE(sound.load("song"));
        sound.play();
        sounds.backEnd.soundsPlay = c.stillPlaying;
        sounds.backEnd.calls.clear();

        c.operation(sound);

        const Calls& expected = kind == Kind::Stream   ? c.stream
                                : kind == Kind::Module ? c.module
                                                       : c.sample;
        // The number tells the kinds apart in a failure message: 0 is the stream, 1 the module, 2
        // the sample.
        EXPECT_EQ(sounds.backEnd.calls, expected) << "kind " << static_cast<int>(kind);
    }
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundOperation, testing::ValuesIn(operationCases),
                         [](const testing::TestParamInfo<OperationCase>& info) {
                             // This becomes part of the test's name, so the names in the table
                             // must be distinct and hold only letters, digits and underscores.
                             return info.param.name;
                         });

TEST(SoundPlay, FirstPlayWithoutAttributesIsOneUnpausedStart) {
    Sounds sounds;
    ASSERT_TRUE(sounds.stream.load("Song.mp3"));
    ASSERT_TRUE(sounds.module.load("tune.mod"));
    ASSERT_TRUE(sounds.sample.load("ping.wav"));
    sounds.backEnd.calls.clear();
    sounds.stream.play();
    sounds.module.play();
    sounds.sample.play();
    // The recorder numbers handles across the kinds, hence 1, 2 and 3. Channels go only to the
    // stream and the sample, so the sample gets 8 although it is the third to start.
    EXPECT_EQ(sounds.backEnd.calls,
              (Calls{"playStream(stream1, unpaused) -> 7", "playModule(module2)",
                     "playSample(sample3, unpaused) -> 8"}));
}

TEST(SoundPlay, AttributesAreSetWhilePausedInEachKindsOrder) {
    Sounds sounds;
    sounds.stream.load("Song.mp3");
    sounds.sample.load("ping.wav");
    sounds.stream.pan = sounds.sample.pan = 64;
    sounds.stream.frequency = sounds.sample.frequency = 22050;
    // Makes isPlaying false, so the two setVolume calls only store 200 for the starts below.
    sounds.backEnd.soundsPlay = false;
    sounds.stream.setVolume(200);
    sounds.sample.setVolume(200);
    sounds.backEnd.calls.clear();

    sounds.stream.play();
    sounds.sample.play();
    // Each kind starts paused, sets pan first and unpauses last. Between them the stream sets
    // volume before frequency and the sample frequency before volume.
    EXPECT_EQ(sounds.backEnd.calls,
              (Calls{"playStream(stream1, paused) -> 7", "setChannelPan(7, 64)",
                     "setChannelVolume(7, 200)", "setChannelFrequency(7, 22050)",
                     "setChannelPaused(7, false)", "playSample(sample2, paused) -> 8",
                     "setChannelPan(8, 64)", "setChannelFrequency(8, 22050)",
                     "setChannelVolume(8, 200)", "setChannelPaused(8, false)"}));
}

TEST(SoundPlay, OnlyTheAttributesThatAreSetAreApplied) {
    Sounds sounds;
    sounds.stream.load("Song.mp3");
    // Zero is a value like any other; only -1 means unset. The start must therefore be a paused
    // one that sets the pan and nothing else.
    sounds.stream.pan = 0;
    sounds.backEnd.calls.clear();
    sounds.stream.play();
    EXPECT_EQ(sounds.backEnd.calls, (Calls{"playStream(stream1, paused) -> 7",
                                           "setChannelPan(7, 0)", "setChannelPaused(7, false)"}));
}

TEST(SoundLoad, AFailedLoadLeavesAnObjectThatPassesTheNullHandleOn) {
    Sounds sounds;
    sounds.backEnd.unreadableFiles = {"missing.mp3"};
    // A load that works comes first, so that the null in the calls below shows the failed load
    // replacing stream1 rather than keeping it.
    ASSERT_TRUE(sounds.stream.load("old.mp3"));
    sounds.backEnd.calls.clear();

    EXPECT_FALSE(sounds.stream.load("missing.mp3"));
    sounds.stream.play();
    EXPECT_FALSE(sounds.stream.isPlaying());
    sounds.stream.setVolume(5);
    // Nothing is playing, so restart goes through stop and play. The 5 stored just before makes
    // this start a paused one, unlike the first, and the calls after it carry the failed start's
    // channel, -1.
    sounds.stream.restart();
    EXPECT_EQ(sounds.backEnd.calls,
              (Calls{"openStream(missing.mp3) -> null", "playStream(null, unpaused) -> -1",
                     "isChannelPlaying(-1) -> false", "isChannelPlaying(-1) -> false",
                     "isChannelPlaying(-1) -> false", "stopStream(null)",
                     "playStream(null, paused) -> -1", "setChannelVolume(-1, 5)",
                     "setChannelPaused(-1, false)"}));
}

TEST(SoundLoad, FailedModuleAndSampleLoadsReportFalse) {
    Sounds sounds;
    sounds.backEnd.unreadableFiles = {"bad"};
    EXPECT_FALSE(sounds.module.load("bad"));
    EXPECT_FALSE(sounds.sample.load("bad"));
    // Playing after a failed load has to pass without an error and leave both sounds not playing.
    sounds.module.play();
    sounds.sample.play();
    EXPECT_FALSE(sounds.module.isPlaying());
    EXPECT_FALSE(sounds.sample.isPlaying());
}

}  // namespace
