#include "console/streams_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "console/signals_posix.h"

void reopenClosedStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // The lower descriptors are open by now, so open() hands out fd itself.
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened > fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

namespace {

// Waits until fd is ready for events or a signal arrives; false when a signal came first.
bool waitFor(int fd, short events) {
    pollfd fds[2] = {{fd, events, 0}, {signalWakeFd(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    if (poll(fds, count, -1) < 0) {
        return errno != EINTR;
    }
    if (count == 2 && fds[1].revents != 0) {
        clearSignalWake();
        return false;
    }
    return true;
}

}  // namespace

std::ptrdiff_t FdInput::read(char* buffer, std::size_t size) {
    for (;;) {
        if (pendingSignal() != 0 || stopRequested()) {
            return -1;
        }
        // Wait on the input and the signal pipe together, so a signal that arrives just
        // before we block still wakes us.
        if (!waitFor(fd_, POLLIN)) {
            continue;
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

bool FdInput::readyToRead() {
    // Any event at all (data, end of input, an error) means the read will not block.
    pollfd input = {fd_, POLLIN, 0};
    return poll(&input, 1, 0) > 0;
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

// Waits until a non-blocking fd takes output again, or a terminating signal arrives. A stop
// request does not end the wait: it is carried out once this output is delivered.
void waitUntilWritable(int fd) {
    while (pendingSignal() == 0 && !waitFor(fd, POLLOUT)) {
    }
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
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                waitUntilWritable(fd_);
                continue;
            }
            throw OutputError(std::string("cannot write to standard output: ") +
                              std::strerror(errno));
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

InputSource& standardInput() {
    static FdInput input(STDIN_FILENO);
    return input;
}

OutputSink& standardOutput() {
    static FdOutput output(STDOUT_FILENO);
    return output;
}

void writeStandardErrorDirectly(std::string_view message) {
    [[maybe_unused]] const auto ignored = ::write(STDERR_FILENO, message.data(), message.size());
}
