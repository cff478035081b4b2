#include "console/streams_windows.h"

#include <io.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "console/signals.h"

namespace {

// The most one ReadFile or WriteFile is asked to move.
constexpr std::size_t maxTransfer = 1 << 30;

constexpr char endOfFileCharacter = '\x1a';

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

std::string describe(DWORD error) {
    char text[256] = "";
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(error) : message;
}

// A console read comes back empty when Ctrl-C is typed, a moment before the control
// handler has run on its own thread. Whether a signal turns up within a while.
bool signalArrivesSoon() {
    for (int i = 0; i < 50 && pendingSignal() == 0; ++i) {
        Sleep(10);
    }
    return pendingSignal() != 0;
}

}  // namespace

void reopenClosedStandardStreams() {
    // Nothing to do: a missing standard handle is null on Windows, and nothing opened later
    // takes its place. Reads of it end the input; writes to it fail.
}

InputSource& standardInput() {
    static HandleInput input(GetStdHandle(STD_INPUT_HANDLE),
                             isConsole(GetStdHandle(STD_INPUT_HANDLE)));
    return input;
}

OutputSink& standardOutput() {
    static HandleOutput output(GetStdHandle(STD_OUTPUT_HANDLE));
    return output;
}

std::ptrdiff_t HandleInput::read(char* buffer, std::size_t size) {
    for (;;) {
        if (pendingSignal() != 0) {
            return -1;
        }
        if (ended_) {
            return 0;
        }
        DWORD got = 0;
        const BOOL read = ReadFile(handle_, buffer, static_cast<DWORD>(std::min(size, maxTransfer)),
                                   &got, nullptr);
        const DWORD error = read ? ERROR_SUCCESS : GetLastError();
        if (pendingSignal() != 0) {
            return -1;
        }
        if (!read) {
            if (error == ERROR_OPERATION_ABORTED) {
                continue;
            }
            // A closed pipe is the end of the input; any other failure is a read error.
            if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) {
                throw InputError(describe(error));
            }
            ended_ = true;
            return 0;
        }
        if (got == 0) {
            if (console_ && signalArrivesSoon()) {
                return -1;
            }
            ended_ = true;
            return 0;
        }
        if (console_) {
            if (const void* end = std::memchr(buffer, endOfFileCharacter, got)) {
                ended_ = true;
                got = static_cast<DWORD>(static_cast<const char*>(end) - buffer);
                if (got == 0) {
                    return 0;
                }
            }
        }
        return static_cast<std::ptrdiff_t>(got);
    }
}

bool HandleInput::readyToRead() {
    if (ended_) {
        return true;
    }
    // Only a yes that is sure counts: a wrong yes leaves the prompts unsent while the read
    // waits, a wrong no costs one early write.
    switch (GetFileType(handle_)) {
        case FILE_TYPE_DISK:
            return true;
        case FILE_TYPE_PIPE: {
            DWORD available = 0;
            if (PeekNamedPipe(handle_, nullptr, 0, nullptr, &available, nullptr) != 0) {
                return available > 0;
            }
            // A pipe whose writer has gone reads as the end at once. Any other failure says
            // nothing: wine, for one, cannot peek a pipe that comes from outside it.
            return GetLastError() == ERROR_BROKEN_PIPE;
        }
        default:
            // A console delivers only whole lines, whatever its input events are; a
            // character device or a handle of unknown kind cannot be told.
            return false;
    }
}

void HandleOutput::write(const char* data, std::size_t size) {
    while (size > 0) {
        DWORD put = 0;
        if (WriteFile(handle_, data, static_cast<DWORD>(std::min(size, maxTransfer)), &put,
                      nullptr) == 0) {
            const DWORD error = GetLastError();
            if (error == ERROR_OPERATION_ABORTED) {
                // Woken by a control event: a reader that does not read must not keep the
                // program from ending.
                if (pendingSignal() != 0) {
                    dieOfSignal(pendingSignal());
                }
                continue;
            }
            if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ||
                error == ERROR_PIPE_NOT_CONNECTED) {
                // Nobody reads any more (vql | more, and more was left): end quietly, the
                // song closed first as on every other way out.
                runBeforeDying();
                ExitProcess(1);
            }
            throw OutputError("cannot write to standard output: " + describe(error));
        }
        data += put;
        size -= put;
    }
}

void writeStandardErrorDirectly(std::string_view message) {
    // The C runtime's descriptor, as the standard streams are seen by the rest of the runtime.
    [[maybe_unused]] const auto ignored =
        _write(2, message.data(), static_cast<unsigned int>(message.size()));
}
