#include "console/streams.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "console/signals.h"

std::ptrdiff_t FdInput::read(char* buffer, std::size_t size) {
    for (;;) {
        if (pendingSignal() != 0) {
            return -1;
        }
        // Wait on the input and the signal pipe together, so a signal that arrives just
        // before we block still wakes us.
        pollfd fds[2] = {{fd_, POLLIN, 0}, {signalWakeFd(), POLLIN, 0}};
        const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 0;
        }
        if (count == 2 && (fds[1].revents & POLLIN) != 0) {
            return -1;
        }
        const ssize_t got = ::read(fd_, buffer, size);
        if (got >= 0) {
            return got;
        }
        if (errno != EINTR && errno != EAGAIN) {
            // An unreadable input can never deliver more, which is what end of input means.
            return 0;
        }
    }
}

namespace {

// How long a program that has been told to stop waits for a reader to take more output.
constexpr int dyingWriteWaitMs = 500;

// Once a signal has come, output is still delivered to a reader that keeps reading, but a
// reader that has stopped must not keep Ctrl-C or SIGTERM from ending the program. Returns
// how much may be written without blocking for long; ends the program if nothing may.
std::size_t writableWhileDying(int fd, std::size_t size) {
    pollfd ready = {fd, POLLOUT, 0};
    if (poll(&ready, 1, dyingWriteWaitMs) <= 0 || (ready.revents & POLLOUT) == 0) {
        dieOfSignal(pendingSignal());
    }
    // A pipe that polls writable has room for at least this much.
    return std::min<std::size_t>(size, PIPE_BUF);
}

}  // namespace

void FdOutput::write(const char* data, std::size_t size) {
    while (size > 0) {
        const std::size_t chunk = pendingSignal() != 0 ? writableWhileDying(fd_, size) : size;
        const ssize_t put = ::write(fd_, data, chunk);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw OutputError(std::string("cannot write to standard output: ") +
                              std::strerror(errno));
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}
