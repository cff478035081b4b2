// A bag's write killed by SIGKILL after each of its steps, in a child of its own.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bags/bag.h"
#include "testing/test_process.h"

namespace {

namespace fs = std::filesystem;

ReplaceStep killAfter;

void killAt(ReplaceStep step) {
    if (step == killAfter) {
        raise(SIGKILL);
    }
}

TEST(BagFiles, AWriteKilledAfterAnyStepLeavesTheOldStateOrTheNew) {
    const ScratchDirectory scratch;
    useStateFolder(fs::path(scratch.path()) / "vql");
    const BagState before{1, {"a"}};
    const BagState after{2, {"b"}};
    for (const ReplaceStep step :
         {ReplaceStep::Created, ReplaceStep::Written, ReplaceStep::FileSynced, ReplaceStep::Closed,
          ReplaceStep::Renamed, ReplaceStep::FolderSynced}) {
        SCOPED_TRACE(static_cast<int>(step));
        {
            Bag bag("k");
            bag.prepareSave();
            bag.save(before);
        }
        const pid_t child = fork();
        if (child == 0) {
            killAfter = step;
            setReplaceStepHook(killAt);
            Bag bag("k");
            bag.prepareSave();
            bag.save(after);
            _exit(0);
        }
        bool timedOut = false;
        const int status = waitForChild(child, timedOut);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        // The lock went with the process, and the bag is whole.
        Bag bag("k");
        const BagState found = bag.load();
        EXPECT_EQ(found, step >= ReplaceStep::Renamed ? after : before);
        // What the killed run left behind does not stand in the next one's way.
        bag.prepareSave();
        bag.save({3, {}});
        EXPECT_EQ(bag.load(), (BagState{3, {}}));
    }
    useStateFolder({});
}

}  // namespace
