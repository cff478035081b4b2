#include "console/streams.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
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

// A write that a signal cut short was blocked on a reader that is not reading; waiting for
// it would keep a Ctrl-C or SIGTERM from ending the program, so end it now.
void stopIfSignalPending() {
    if (const int signal = pendingSignal(); signal != 0) {
        dieOfSignal(signal);
    }
}

}  // namespace

void FdOutput::write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd_, data, size);
        if (put < 0) {
            if (errno == EINTR) {
                stopIfSignalPending();
                continue;
            }
            throw OutputError(std::string("cannot write to standard output: ") +
                              std::strerror(errno));
        }
        data += put;
        size -= static_cast<std::size_t>(put);
        if (size > 0) {
            stopIfSignalPending();
        }
    }
}
