// The song's rule over the recording back end and a clock the test sets, and the audio
// thread that runs it. Nothing here waits for time to pass.

#include "sound/background_song.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/fixed_clocks.h"
#include "testing/recording_audio_back_end.h"

namespace {

using Calls = std::vector<std::string>;

// A recording back end whose sounds last 2.5 s on a clock the test moves, and the calls
// made since the last take.
struct TimedBackEnd {
    TimedBackEnd() {
        backEnd.clock = &clock;
        backEnd.soundMilliseconds = 2500;
    }
    Calls take() {
        Calls taken;
        taken.swap(backEnd.calls);
        return taken;
    }
    FixedClocks clock;
    RecordingAudioBackEnd backEnd;
};

// One moment of a dialogue: the time, whether a menu is shown then, and the calls it makes.
struct Moment {
    std::uint32_t milliseconds;
    bool menu;
    Calls calls;
};

TEST(SongPlayer, StartsAtTheFirstMenuAndPlaysAgainOnlyAtAMenuAfterItEnded) {
    TimedBackEnd audio;
    SongPlayer player(audio.backEnd, "Song.mp3");
    EXPECT_EQ(audio.take(), Calls{}) << "nothing before the first menu";
    const Moment dialogue[] = {
        {0,
         true,
         {"start(44100, 32)", "openStream(Song.mp3) -> stream1",
          "playStream(stream1, unpaused) -> 7"}},
        {600, true, {"isChannelPlaying(7) -> true"}},
        {1800, true, {"isChannelPlaying(7) -> true"}},
        // The song ends at 2.5 s while the user is in a tool: it stays silent until the next
        // menu, which plays it again with one start, with no rewind.
        {4500, true, {"isChannelPlaying(7) -> false", "playStream(stream1, unpaused) -> 8"}},
        {5000, true, {"isChannelPlaying(8) -> true"}},
        {6999, true, {"isChannelPlaying(8) -> true"}},
        {7000, true, {"isChannelPlaying(8) -> false", "playStream(stream1, unpaused) -> 9"}},
    };
    for (const Moment& moment : dialogue) {
        audio.clock.milliseconds = moment.milliseconds;
        player.keepPlaying();
        EXPECT_EQ(audio.take(), moment.calls) << "at " << moment.milliseconds << " ms";
    }
    player.close();
    EXPECT_EQ(audio.take(), (Calls{"stopStream(stream1)", "close()"}));
    player.keepPlaying();
    player.close();
    EXPECT_EQ(audio.take(), Calls{}) << "a closed song stays closed";
}

TEST(SongPlayer, ASongThatCannotBeOpenedIsNotTriedAgain) {
    TimedBackEnd audio;
    audio.backEnd.unreadableFiles = {"Song.mp3"};
    SongPlayer player(audio.backEnd, "Song.mp3");
    player.keepPlaying();
    EXPECT_EQ(audio.take(), (Calls{"start(44100, 32)", "openStream(Song.mp3) -> null"}));
    audio.clock.milliseconds = 5000;
    player.keepPlaying();
    EXPECT_EQ(audio.take(), Calls{});
    player.close();
    EXPECT_EQ(audio.take(), Calls{"close()"}) << "the library started all the same";
}

TEST(SongPlayer, ClosingBeforeTheFirstMenuStartsNothing) {
    TimedBackEnd audio;
    SongPlayer player(audio.backEnd, "Song.mp3");
    player.close();
    player.keepPlaying();
    EXPECT_EQ(audio.take(), Calls{});
}

// Long enough for the audio thread to do anything asked of it here, however busy the
// machine; a test that waits that long has found a fault.
constexpr std::chrono::seconds threadAllowance{5};

// Counts the calls of one kind the audio thread makes and lets the test wait for them.
class CallCounter {
  public:
    CallCounter(RecordingAudioBackEnd& backEnd, std::string prefix) : prefix_(std::move(prefix)) {
        backEnd.onCall = [this](const std::string& call) {
            if (call.rfind(prefix_, 0) == 0) {
                const std::lock_guard lock(mutex_);
                ++count_;
                changed_.notify_all();
            }
        };
    }
    // True once count calls have been made; false if they do not come within a few seconds.
    bool waitFor(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, threadAllowance, [&] { return count_ >= count; });
    }

  private:
    std::string prefix_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

Calls withoutQuestions(const Calls& calls) {
    Calls kept;
    for (const std::string& call : calls) {
        if (call.rfind("isChannelPlaying", 0) != 0) {
            kept.push_back(call);
        }
    }
    return kept;
}

TEST(SongThread, PlaysOnItsOwnThreadAndClosesWhenAsked) {
    RecordingAudioBackEnd backEnd;
    CallCounter plays(backEnd, "playStream");
    std::thread::id audioThread;
    BackgroundSong song("Song.mp3", [&]() -> AudioBackEnd& {
        audioThread = std::this_thread::get_id();
        return backEnd;
    });
    song.keepPlaying();
    ASSERT_TRUE(plays.waitFor(1));
    // Written before the request is posted, so the thread reads it after.
    backEnd.soundsPlay = false;
    song.keepPlaying();
    ASSERT_TRUE(plays.waitFor(2));
    EXPECT_TRUE(song.close(threadAllowance));
    EXPECT_TRUE(audioThread != std::this_thread::get_id()) << "the library is the audio thread's";
    EXPECT_EQ(withoutQuestions(backEnd.calls),
              (Calls{"start(44100, 32)", "openStream(Song.mp3) -> stream1",
                     "playStream(stream1, unpaused) -> 7", "playStream(stream1, unpaused) -> 8",
                     "stopStream(stream1)", "close()"}));
    EXPECT_TRUE(song.close(threadAllowance)) << "a second close finds it closed";
}

// A sound server that accepts and never answers holds the library's start forever: neither
// the menu nor the end of the program may wait for it. Here the start ends by itself a while
// later, so that a close that waited for it would see the library closed and say so.
TEST(SongThread, NothingWaitsForALibraryStillStartingWhichClosesOnceStarted) {
    RecordingAudioBackEnd backEnd;
    std::promise<void> starting;
    std::promise<void> startMayEnd;
    std::shared_future<void> mayEnd = startMayEnd.get_future().share();
    std::promise<void> closed;
    backEnd.onCall = [&](const std::string& call) {
        if (call.rfind("start", 0) == 0) {
            starting.set_value();
            mayEnd.wait_for(threadAllowance / 2);
        } else if (call == "close()") {
            closed.set_value();
        }
    };
    BackgroundSong song("Song.mp3", [&]() -> AudioBackEnd& { return backEnd; });
    song.keepPlaying();
    ASSERT_EQ(starting.get_future().wait_for(threadAllowance), std::future_status::ready);
    song.keepPlaying();
    EXPECT_FALSE(song.close(threadAllowance)) << "close waited for the library's start";

    startMayEnd.set_value();
    ASSERT_EQ(closed.get_future().wait_for(threadAllowance), std::future_status::ready);
    EXPECT_TRUE(song.close(threadAllowance));
    EXPECT_EQ(withoutQuestions(backEnd.calls),
              (Calls{"start(44100, 32)", "openStream(Song.mp3) -> stream1",
                     "playStream(stream1, unpaused) -> 7", "stopStream(stream1)", "close()"}));
}

// A run that is over before the start delay never touches the audio library.
TEST(SongThread, LeavingBeforeTheStartDelayLoadsNothing) {
    bool opened = false;
    BackgroundSong song(
        "Song.mp3",
        [&]() -> AudioBackEnd& {
            opened = true;
            static RecordingAudioBackEnd unused;
            return unused;
        },
        std::chrono::hours(1));
    song.keepPlaying();
    song.keepPlaying();
    EXPECT_TRUE(song.close(threadAllowance));
    EXPECT_FALSE(opened);
}

TEST(SongThread, WithoutASongNoThreadAndNoLibrary) {
    bool opened = false;
    BackgroundSong song("", [&]() -> AudioBackEnd& {
        opened = true;
        static RecordingAudioBackEnd unused;
        return unused;
    });
    song.keepPlaying();
    EXPECT_TRUE(song.close(std::chrono::milliseconds(0)));
    EXPECT_FALSE(opened);
}

}  // namespace
