// The SDL2_mixer back end for real, with SDL's disk driver recording what it mixes.

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "sound/audio_back_end_behaviour_test.h"
#include "sound/sdl_audio_back_end.h"
#include "sound/sound.h"
#include "testing/audio_files.h"
#include "testing/test_process.h"

namespace {

using namespace std::chrono_literals;

// Runs body in a child process whose SDL records to rawPath (a path that cannot be
// written means no sound device) and returns what body returned, or -1 if it died.
// The child starts the library itself, so every test gets a fresh one.
int inChildRecordingTo(const std::string& rawPath, const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(30);  // a hang fails the test instead of stalling it
        limitChild();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", rawPath.c_str(), 1);
        // _exit: the mixer thread is still running, as in the program.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Polls until sound stops playing; false if it still plays after limit.
bool waitUntilFinished(Sound& sound, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (sound.isPlaying()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(SdlAudioBackEnd, SamplesAndModulesPlayAndReportWhenTheyEnd) {
    const std::string directory = makeTempDirectory();
    const std::string tone = directory + "/tone.wav";
    const std::string tune = directory + "/tune.mod";
    const std::string raw = directory + "/out.raw";
    writeToneWav(tone, 0.3);
    writeTinyModule(tune);

    const int failure = inChildRecordingTo(raw, [&] {
        SdlAudioBackEnd backEnd;
        SoundSystem system{backEnd};
        SampleSound first(system);
        SampleSound second(system);
        ModuleSound module(system);
        if (!first.load(tone.c_str()) || !second.load(tone.c_str())) {
            return 10;
        }
        first.play();
        if (!first.isPlaying()) {
            return 11;
        }
        if (!waitUntilFinished(first, 2s)) {
            return 12;
        }
        std::this_thread::sleep_for(300ms);
        // The second sample gets the mixer channel the first one finished on.
        second.play();
        if (!second.isPlaying() || first.isPlaying()) {
            return 13;
        }
        if (!waitUntilFinished(second, 2s)) {
            return 14;
        }
        std::this_thread::sleep_for(300ms);
        if (!module.load(tune.c_str())) {
            return 20;
        }
        module.play();
        if (!module.isPlaying()) {
            return 21;
        }
        if (!waitUntilFinished(module, 4s)) {
            return 22;
        }
        std::this_thread::sleep_for(300ms);
        return 0;
    });
    ASSERT_EQ(failure, 0);

    const auto heard = audibleStretches(raw);
    ASSERT_EQ(heard.size(), 3u) << describe(heard);
    EXPECT_NEAR(heard[0].start, 0.0, 0.2) << describe(heard);
    EXPECT_NEAR(heard[0].end - heard[0].start, 0.3, 0.15) << describe(heard);
    EXPECT_NEAR(heard[1].end - heard[1].start, 0.3, 0.15) << describe(heard);
    EXPECT_NEAR(heard[2].end - heard[2].start, 1.3, 0.3) << describe(heard);
}

TEST(SdlAudioBackEnd, StopAndRestartActOnlyOnTheirOwnSound) {
    const std::string directory = makeTempDirectory();
    const std::string tone = directory + "/tone.wav";
    const std::string song = directory + "/song.mp3";
    writeToneWav(tone, 2.0);
    writeToneMp3(song, 2.0);

    const int failure = inChildRecordingTo(directory + "/out.raw", [&] {
        SdlAudioBackEnd backEnd;
        SoundSystem system{backEnd};
        StreamSound stream(system);
        StreamSound other(system);
        SampleSound sample(system);
        if (!stream.load(song.c_str()) || !other.load(song.c_str()) || !sample.load(tone.c_str())) {
            return 10;
        }
        stream.play();
        sample.play();
        if (!stream.isPlaying() || !sample.isPlaying()) {
            return 11;
        }
        stream.setVolume(40);
        stream.restart();
        sample.restart();
        if (!stream.isPlaying() || !sample.isPlaying()) {
            return 12;
        }
        // A second stream takes the one music slot: the first no longer plays, and
        // stopping it leaves the second alone.
        other.play();
        if (stream.isPlaying() || !other.isPlaying()) {
            return 13;
        }
        stream.stop();
        if (!other.isPlaying()) {
            return 14;
        }
        sample.stop();
        if (sample.isPlaying()) {
            return 15;
        }
        other.setPaused(true);
        if (!other.isPlaying()) {
            return 16;
        }
        other.stop();
        if (other.isPlaying()) {
            return 17;
        }
        return 0;
    });
    EXPECT_EQ(failure, 0);
}

TEST(SdlAudioBackEnd, AVolumeSetBeforeThePlayScalesTheStream) {
    const std::string directory = makeTempDirectory();
    const std::string song = directory + "/song.mp3";
    const std::string raw = directory + "/out.raw";
    writeToneMp3(song, 0.5);

    const int failure = inChildRecordingTo(raw, [&] {
        SdlAudioBackEnd backEnd;
        SoundSystem system{backEnd};
        StreamSound stream(system);
        if (!stream.load(song.c_str())) {
            return 10;
        }
        stream.play();
        if (!waitUntilFinished(stream, 2s)) {
            return 11;
        }
        std::this_thread::sleep_for(300ms);
        // A quarter of full volume, set while stopped: the next start applies it.
        stream.setVolume(64);
        stream.play();
        if (!waitUntilFinished(stream, 2s)) {
            return 12;
        }
        std::this_thread::sleep_for(300ms);
        return 0;
    });
    ASSERT_EQ(failure, 0);

    const auto heard = audibleStretches(raw);
    ASSERT_EQ(heard.size(), 2u) << describe(heard);
    const double ratio =
        static_cast<double>(peakBetween(raw, heard[1])) / peakBetween(raw, heard[0]);
    EXPECT_NEAR(ratio, 33.0 / 128, 0.03);
}

// Every operation of every kind, on whatever it was given.
int exerciseEverything(SoundSystem& system, const std::string& fileName, bool expectLoad) {
    StreamSound stream(system);
    ModuleSound module(system);
    SampleSound sample(system);
    for (Sound* sound : std::initializer_list<Sound*>{&stream, &module, &sample}) {
        if (sound->load(fileName.c_str()) != expectLoad) {
            return 10;
        }
        sound->play();
        sound->setVolume(300);
        sound->setPaused(true);
        sound->setPaused(false);
        sound->restart();
        sound->setVolume(-5);
        sound->stop();
        sound->restart();
        sound->stop();
        if (sound->isPlaying()) {
            return 11;
        }
    }
    return 0;
}

TEST(SdlAudioBackEnd, EverythingIsHarmlessWithoutADeviceOrAFile) {
    const std::string directory = makeTempDirectory();
    const std::string tone = directory + "/tone.wav";
    writeToneWav(tone, 0.2);
    const std::string noDevice = directory + "/missing/out.raw";
    EXPECT_EQ(inChildRecordingTo(noDevice,
                                 [&] {
                                     SdlAudioBackEnd backEnd;
                                     SoundSystem system{backEnd};
                                     return exerciseEverything(system, tone, false);
                                 }),
              0);
    EXPECT_EQ(inChildRecordingTo(directory + "/out.raw",
                                 [&] {
                                     SdlAudioBackEnd backEnd;
                                     SoundSystem system{backEnd};
                                     return exerciseEverything(system, directory + "/none.wav",
                                                               false);
                                 }),
              0);
}

// Captures what is written to file descriptor 2 while it lives.
class StandardErrorCapture {
  public:
    StandardErrorCapture() : path(makeTempDirectory() + "/err"), saved(dup(STDERR_FILENO)) {
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDERR_FILENO);
        close(file);
    }
    ~StandardErrorCapture() { restore(); }
    std::string text() {
        restore();
        std::ifstream file(path);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

  private:
    void restore() {
        if (saved >= 0) {
            dup2(saved, STDERR_FILENO);
            close(saved);
            saved = -1;
        }
    }
    std::string path;
    int saved;
};

int openMissingAlsaDevice() {
    snd_pcm_t* pcm = nullptr;
    const int result = snd_pcm_open(&pcm, "vqlNoSuchDevice", SND_PCM_STREAM_PLAYBACK, 0);
    if (result == 0) {
        snd_pcm_close(pcm);
    }
    return result;
}

TEST(SdlAudioBackEnd, AlsaAndSdlMessagesAreDropped) {
    {
        // The library's own handler writes to stderr: that is what is being dropped.
        snd_lib_error_set_handler(nullptr);
        StandardErrorCapture capture;
        EXPECT_NE(openMissingAlsaDevice(), 0);
        EXPECT_NE(capture.text().find("ALSA lib"), std::string::npos);
    }
    silenceAudioLibraries();
    StandardErrorCapture capture;
    EXPECT_NE(openMissingAlsaDevice(), 0);
    SDL_LogError(SDL_LOG_CATEGORY_AUDIO, "an audio error");
    EXPECT_EQ(capture.text(), "");
}

// The SDL2_mixer back end on SDL's disk driver, in the process that SDL was started in.
// What is heard is read from the recording as it grows: the driver writes each mixed
// buffer as soon as it is mixed, one buffer every 46 ms.
class SdlHarness final : public AudioHarness {
  public:
    explicit SdlHarness(std::string directory)
        : directory_(std::move(directory)), raw_(directory_ + "/out.raw") {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", raw_.c_str(), 1);
        backEnd_.start(44100, 32);
    }

    AudioBackEnd& backEnd() override { return backEnd_; }

    std::string toneFile(double seconds) override {
        const std::string path = directory_ + "/tone" + std::to_string(++files_) + ".wav";
        writeToneWav(path, seconds);
        return path;
    }

    std::string moduleFile() override {
        const std::string path = directory_ + "/tune" + std::to_string(++files_) + ".mod";
        writeTinyModule(path, 4);
        return path;
    }

    Heard listen() override {
        // Two buffers may have been mixed before the last call took hold.
        const std::uintmax_t first = recorded() + 2 * bufferBytes;
        const std::uintmax_t end = first + windowBytes;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (recorded() < end && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        std::ifstream file(raw_, std::ios::binary);
        file.seekg(static_cast<std::streamoff>(first));
        std::string bytes(windowBytes, '\0');
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(file.gcount()));
        Heard heard;
        for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            heard.left = std::max(heard.left, level(bytes, i));
            heard.right = std::max(heard.right, level(bytes, i + 2));
        }
        return heard;
    }

    void wait(double seconds) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }

  private:
    static constexpr std::uintmax_t bufferBytes = 2048 * 4;
    static constexpr std::uintmax_t windowBytes = 44100 / 5 * 4;
    // The loudest sample of a tone file at full volume.
    static constexpr double fullScale = 8000;

    std::uintmax_t recorded() const {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(raw_, error);
        return error ? 0 : size;
    }

    static double level(const std::string& bytes, std::size_t at) {
        const auto sample =
            static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
        return std::abs(static_cast<int>(sample)) / fullScale;
    }

    std::string directory_;
    std::string raw_;
    int files_ = 0;
    SdlAudioBackEnd backEnd_;
};

// Each test in a child process of its own, with SDL freshly started; the child's failures
// are printed there and fail the test here.
void runOnSdl(const std::function<void(AudioHarness&)>& body) {
    const std::string directory = makeTempDirectory();
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        alarm(60);  // a hang fails the test instead of stalling it
        limitChild();
        {
            SdlHarness harness(directory);
            body(harness);
        }
        std::fflush(stdout);
        // _exit: the mixer thread is still running, as in the program.
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::filesystem::remove_all(directory);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run on SDL failed";
}

INSTANTIATE_TEST_SUITE_P(Sdl, AudioBackEndBehaviour,
                         testing::Values(BehaviourTarget{"SdlOnDiskDriver", runOnSdl}),
                         behaviourTargetName);

}  // namespace
