#include "console/streams_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/signals_posix.h"

namespace {

// The program's own copy of standard error, made at start, for its own lines: the audio
// library may point descriptor 2 elsewhere for a moment to keep its libraries quiet.
int ownStandardError = STDERR_FILENO;

}  // namespace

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
    if (const int copy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1); copy >= 0) {
        ownStandardError = copy;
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
            throw InputError(std::strerror(errno));
        }
    }
}

bool FdInput::readyToRead() {
    // Any event at all (data, end of input, an error) means the read will not block.
    pollfd input = {fd_, POLLIN, 0};
    return poll(&input, 1, 0) > 0;
}

namespace {

// How long, in all, a program that has been told to end waits for a reader to take its last
// output.
constexpr auto dyingWriteTime = std::chrono::milliseconds(500);

// Reports a write that failed with error; does not return.
[[noreturn]] void failWrite(int error) {
    if (error == EPIPE) {
        // The reader has gone. With SIGPIPE caught it has been recorded and ends the program
        // quietly; ignored since the start, it still ends it quietly, as on Windows.
        if (const int signal = pendingSignal(); signal != 0) {
            dieOfSignal(signal);
        }
        runBeforeDying();
        std::_Exit(EXIT_FAILURE);
    }
    throw OutputError(std::string("cannot write to standard output: ") + std::strerror(error));
}

// Once a signal has come, output is still delivered to a reader that keeps reading, but a
// reader that has stopped must not keep the signal from ending the program: no write may
// block, and once dyingWriteTime has passed since the first such write the program ends by
// the signal, whatever is left.
void writeWhileDying(int fd, const char* data, std::size_t size) {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point deadline = Clock::now() + dyingWriteTime;
    // A terminal may take less than poll promises, and a blocking write would then wait for
    // the rest: the tick that a recorded signal starts interrupts it, and it comes back with
    // what fitted.
    while (size > 0) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            dieOfSignal(pendingSignal());
        }
        pollfd ready = {fd, POLLOUT, 0};
        if (poll(&ready, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        const ssize_t put = ::write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            failWrite(errno);
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

// Waits until a non-blocking fd takes output again, or a terminating signal arrives. A stop
// request does not end the wait: it is carried out once this output is delivered.
void waitUntilWritable(int fd) {
    while (pendingSignal() == 0 && !waitFor(fd, POLLOUT)) {
    }
}

}  // namespace

void FdOutput::write(const char* data, std::size_t size) {
    // A write this big is a console buffer's worth: more is likely to follow. A short output
    // pays nothing for the look.
    constexpr std::size_t longOutput = std::size_t{32} << 10;
    if (!pipeWidened_ && size >= longOutput) {
        pipeWidened_ = true;
        struct stat status = {};
        if (fstat(fd_, &status) == 0 && S_ISFIFO(status.st_mode)) {
            // Only a wish: beyond the system's limit for the user (pipe-max-size) it fails, and
            // the pipe stays as it was.
            constexpr int pipeSize = 1 << 20;
            fcntl(fd_, F_SETPIPE_SZ, pipeSize);
        }
    }
    while (size > 0) {
        if (pendingSignal() != 0) {
            writeWhileDying(fd_, data, size);
            return;
        }
        const ssize_t put = ::write(fd_, data, size);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                waitUntilWritable(fd_);
                continue;
            }
            failWrite(errno);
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
    [[maybe_unused]] const auto ignored = ::write(ownStandardError, message.data(), message.size());
}
