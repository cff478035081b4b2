#include "console/streams_windows.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/signals.h"

namespace {

// The most one ReadFile or WriteFile is asked to move.
constexpr std::size_t maxTransfer = 1 << 30;
// The most bytes one console write converts at a time, on the stack.
constexpr std::size_t consoleChunk = 4096;

constexpr char endOfFileCharacter = '\x1a';

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// A write that failed: returns to try again, ends the program or throws.
void handleWriteFailure(DWORD error) {
    if (error == ERROR_OPERATION_ABORTED) {
        // Woken by a control event: a reader that does not read must not keep the program
        // from ending.
        if (pendingSignal() != 0) {
            dieOfSignal(pendingSignal());
        }
        return;
    }
    if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) {
        // Nobody reads any more (vql | more, and more was left): end quietly, the song
        // closed first as on every other way out.
        runBeforeDying();
        ExitProcess(1);
    }
    throw OutputError("cannot write to standard output: " + systemMessage(error));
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

std::string systemMessage(DWORD error) {
    wchar_t wide[512] = L"";
    const DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, error, 0, wide, std::size(wide), nullptr);
    const std::string message = messageLine(std::wstring_view(wide, units));
    return message.empty() ? "error " + std::to_string(error) : message;
}

std::string messageLine(std::wstring_view text) {
    char bytes[3 * 512];
    const int length = text.empty() ? 0
                                    : WideCharToMultiByte(
                                          CP_UTF8, 0, text.data(),
                                          static_cast<int>(std::min<std::size_t>(text.size(), 512)),
                                          bytes, static_cast<int>(sizeof bytes), nullptr, nullptr);
    std::string message;
    for (int i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            message.push_back(c);
        } else if (!message.empty() && message.back() != ' ') {
            message.push_back(' ');
        }
    }
    while (!message.empty() && (message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

ConsoleText consoleText(std::string_view bytes, UINT codePage, std::span<wchar_t> units) {
    ConsoleText text;
    std::size_t& at = text.bytesTaken;
    std::size_t& made = text.unitsMade;
    while (at < bytes.size() && made + 2 <= units.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead < 0x80) {
            units[made++] = lead;
            ++at;
            continue;
        }
        // The sequence's length, the lead's bits of the character and its smallest value
        // (anything less is an overlong form, which is no character).
        std::size_t length = 0;
        char32_t character = 0;
        char32_t smallest = 0;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2, character = lead & 0x1f, smallest = 0x80;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3, character = lead & 0x0f, smallest = 0x800;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4, character = lead & 0x07, smallest = 0x10000;
        }
        std::size_t got = 1;
        while (got < length && at + got < bytes.size() &&
               (static_cast<unsigned char>(bytes[at + got]) & 0xc0) == 0x80) {
            character = character << 6 | (static_cast<unsigned char>(bytes[at + got]) & 0x3f);
            ++got;
        }
        if (length > 0 && got < length && at + got == bytes.size()) {
            break;
        }
        if (length > 0 && got == length && character >= smallest && character <= 0x10ffff &&
            (character < 0xd800 || character > 0xdfff)) {
            if (character >= 0x10000) {
                character -= 0x10000;
                units[made++] = static_cast<wchar_t>(0xd800 + (character >> 10));
                units[made++] = static_cast<wchar_t>(0xdc00 + (character & 0x3ff));
            } else {
                units[made++] = static_cast<wchar_t>(character);
            }
            at += length;
            continue;
        }
        wchar_t unit = 0;
        if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &bytes[at], 1, &unit, 1) != 1) {
            unit = 0xfffd;
        }
        units[made++] = unit;
        ++at;
    }
    return text;
}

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

BOOL HandleInput::readSome(char* buffer, DWORD size, DWORD* got) {
    return console_ ? readSomeOfTheConsole(buffer, size, got)
                    : ReadFile(handle_, buffer, size, got, nullptr);
}

BOOL HandleInput::readSomeOfTheConsole(char* buffer, DWORD size, DWORD* got) {
    // Again when a read brings only half of a surrogate pair.
    while (typedStart_ == typedEnd_) {
        wchar_t units[consoleUnits];
        std::size_t have = 0;
        if (highSurrogate_ != 0) {
            units[have++] = highSurrogate_;
            highSurrogate_ = 0;
        }
        DWORD read = 0;
        if (ReadConsoleW(handle_, units + have, static_cast<DWORD>(std::size(units) - have), &read,
                         nullptr) == 0) {
            *got = 0;
            return FALSE;
        }
        if (read == 0) {
            // Ctrl-C, or a console that has nothing more to give.
            *got = 0;
            return TRUE;
        }
        have += read;
        if (units[have - 1] >= 0xd800 && units[have - 1] <= 0xdbff) {
            highSurrogate_ = units[--have];
        }
        typedStart_ = 0;
        // Nothing at all for no units.
        typedEnd_ = static_cast<std::size_t>(
            WideCharToMultiByte(CP_UTF8, 0, units, static_cast<int>(have), typed_,
                                static_cast<int>(sizeof typed_), nullptr, nullptr));
    }
    *got = static_cast<DWORD>(std::min<std::size_t>(size, typedEnd_ - typedStart_));
    std::memcpy(buffer, typed_ + typedStart_, *got);
    typedStart_ += *got;
    return TRUE;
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
        const BOOL read = readSome(buffer, static_cast<DWORD>(std::min(size, maxTransfer)), &got);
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
                throw InputError(systemMessage(error));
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
    if (ended_ || typedStart_ != typedEnd_) {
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

HandleOutput::HandleOutput(HANDLE handle)
    : handle_(handle), console_(isConsole(handle)), codePage_(GetConsoleOutputCP()) {}

void HandleOutput::write(const char* data, std::size_t size) {
    if (console_) {
        writeToConsole(data, size);
        return;
    }
    while (size > 0) {
        DWORD put = 0;
        if (WriteFile(handle_, data, static_cast<DWORD>(std::min(size, maxTransfer)), &put,
                      nullptr) == 0) {
            handleWriteFailure(GetLastError());
            continue;
        }
        data += put;
        size -= put;
    }
}

void HandleOutput::writeToConsole(const char* data, std::size_t size) {
    char bytes[consoleChunk + sizeof waiting_];
    // Room for every character of the bytes, so that only an incomplete end is left over.
    wchar_t units[sizeof bytes + 2];
    while (size > 0) {
        std::memcpy(bytes, waiting_, waitingSize_);
        const std::size_t taken = std::min(size, consoleChunk);
        std::memcpy(bytes + waitingSize_, data, taken);
        data += taken;
        size -= taken;
        const std::size_t have = waitingSize_ + taken;
        const ConsoleText text = consoleText(std::string_view(bytes, have), codePage_, units);
        // Only an incomplete sequence is left, of at most three bytes.
        waitingSize_ = have - text.bytesTaken;
        std::memcpy(waiting_, bytes + text.bytesTaken, waitingSize_);
        for (std::size_t sent = 0; sent < text.unitsMade;) {
            DWORD put = 0;
            if (WriteConsoleW(handle_, units + sent, static_cast<DWORD>(text.unitsMade - sent),
                              &put, nullptr) == 0) {
                handleWriteFailure(GetLastError());
                continue;
            }
            sent += put;
        }
    }
}

void writeStandardErrorDirectly(std::string_view message) {
    // Straight to the handle, as standard output is written: the same bare line feeds, UTF-8
    // to a pipe or a file, the characters themselves to a console; on the stack, in pieces.
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (!isConsole(handle)) {
        DWORD put = 0;
        WriteFile(handle, message.data(), static_cast<DWORD>(message.size()), &put, nullptr);
        return;
    }
    wchar_t units[512 + 2];
    while (!message.empty()) {
        const ConsoleText text = consoleText(message.substr(0, 512), GetConsoleOutputCP(), units);
        if (text.bytesTaken == 0) {
            // An incomplete sequence at the very end, which nothing can complete.
            return;
        }
        DWORD put = 0;
        WriteConsoleW(handle, units, static_cast<DWORD>(text.unitsMade), &put, nullptr);
        message.remove_prefix(text.bytesTaken);
    }
}
