// The audio thread's start and end, on the platform's own threads.

#include "sound/audio_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(AudioThread, JoinWaitsUntilTheThreadHasEnded) {
    std::atomic<bool> ended{false};
    const ThreadHandle thread = startThread(
        [&] {
            // Long enough that a join that does not wait comes back first.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ended = true;
        },
        audioThreadStackBytes);
    ASSERT_NE(thread, ThreadHandle{0});
    joinThread(thread);
    EXPECT_TRUE(ended.load());
}

}  // namespace
