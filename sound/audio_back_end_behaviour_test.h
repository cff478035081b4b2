#pragma once

// Test-only: one behaviour suite that every audio back end must pass, whatever library it
// sits on. Each back end's test file instantiates AudioBackEndBehaviour with a runner.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sound/audio_back_end.h"

// What was heard over a stretch of time: the loudest moment on each side, as a fraction of
// what a tone file at full volume gives.
struct Heard {
    double left = 0;
    double right = 0;
};

// A started back end under test, with the means to hear what it plays.
class AudioHarness {
  public:
    virtual ~AudioHarness() = default;
    // The back end, started at 44100 Hz with 32 channels for samples.
    virtual AudioBackEnd& backEnd() = 0;
    // A file of a steady tone lasting seconds that streams and samples can play.
    virtual std::string toneFile(double seconds) = 0;
    // A module file of one steady note lasting about five seconds; empty when this back end
    // plays no modules.
    virtual std::string moduleFile() = 0;
    // What is heard for a while from now on, once every call made before has taken hold.
    virtual Heard listen() = 0;
    // Lets seconds pass.
    virtual void wait(double seconds) = 0;
};

// Runs one test body against a fresh harness, wherever that back end needs it to run (a
// child process, say), failing the current test if the body fails.
using HarnessRunner = std::function<void(const std::function<void(AudioHarness&)>& body)>;

// A back end as the suite sees it; name shows in the test listings.
struct BehaviourTarget {
    std::string name;
    HarnessRunner run;
};

class AudioBackEndBehaviour : public testing::TestWithParam<BehaviourTarget> {
  protected:
    void run(const std::function<void(AudioHarness&)>& body) { GetParam().run(body); }
};

// Names the target in test listings.
void PrintTo(const BehaviourTarget& target, std::ostream* out);

// The test name of a target.
std::string behaviourTargetName(const testing::TestParamInfo<BehaviourTarget>& info);
