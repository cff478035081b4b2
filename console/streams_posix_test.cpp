// The standard streams over descriptors: what a long output does to the pipe it goes into.

#include "console/streams_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

// The pipe a long output goes into holds a megabyte from its first long write on, so that
// the writer computes ahead of its reader; a short output leaves the pipe as it was. A write
// of 32 KiB counts as long, one byte less does not.
TEST(FdOutput, ALongOutputWidensThePipeItGoesInto) {
    // Whether the system lets this user have a pipe that big at all (pipe-max-size, and the
    // user's share of pipe pages).
    int probe[2];
    ASSERT_EQ(pipe(probe), 0);
    const bool allowed = fcntl(probe[1], F_SETPIPE_SZ, 1 << 20) == 1 << 20;
    close(probe[0]);
    close(probe[1]);
    if (!allowed) {
        GTEST_SKIP() << "the system refuses pipes of a megabyte here";
    }
    struct Case {
        std::size_t firstWrite;
        bool widened;
    };
    for (const Case c : {Case{(32 << 10) - 1, false}, Case{32 << 10, true}}) {
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const int before = fcntl(channel[1], F_GETPIPE_SZ);
        FdOutput output(channel[1]);
        const std::string bytes(c.firstWrite, 'x');
        output.write(bytes.data(), bytes.size());
        EXPECT_EQ(fcntl(channel[1], F_GETPIPE_SZ), c.widened ? 1 << 20 : before) << c.firstWrite;
        close(channel[0]);
        close(channel[1]);
    }
}

}  // namespace
