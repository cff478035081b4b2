#include <windows.h>

#include <string>

#include "console/files.h"
#include "console/streams_windows.h"

namespace {

// The most one WriteFile is asked to move.
constexpr std::size_t maxTransfer = 1 << 30;

// The system's words for error, in UTF-8 as all the program's text.
std::string describe(DWORD error) {
    wchar_t wide[256] = L"";
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, wide, 256, nullptr);
    std::string message(
        static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length),
                                                     nullptr, 0, nullptr, nullptr)),
        '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), message.data(),
                        static_cast<int>(message.size()), nullptr, nullptr);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(error) : message;
}

// The command line arrives in UTF-8, and so do the names made from it: a name is UTF-8 made
// into the UTF-16 the system's wide calls take, whatever the ANSI code page.
std::wstring widened(const std::string& text) {
    const int size = static_cast<int>(text.size());
    std::wstring wide(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)),
        L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

// A file read like standard input, closed with it.
class FileInput : public HandleInput {
  public:
    explicit FileInput(HANDLE handle) : HandleInput(handle, false), handle_(handle) {}
    ~FileInput() override { CloseHandle(handle_); }
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

  private:
    HANDLE handle_;
};

class WindowsReplacingFile : public ReplacingFile {
  public:
    WindowsReplacingFile(std::string path, std::wstring temporary, HANDLE handle)
        : path_(std::move(path)), temporary_(std::move(temporary)), handle_(handle) {}
    WindowsReplacingFile(const WindowsReplacingFile&) = delete;
    WindowsReplacingFile& operator=(const WindowsReplacingFile&) = delete;

    ~WindowsReplacingFile() override { abandon(); }

    void abandon() noexcept override {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
        if (!settled_ && !temporary_.empty()) {
            DeleteFileW(temporary_.c_str());
            settled_ = true;
        }
    }

    void write(const char* data, std::size_t size) override {
        while (size > 0) {
            DWORD put = 0;
            if (WriteFile(handle_, data, static_cast<DWORD>(std::min(size, maxTransfer)), &put,
                          nullptr) == 0) {
                throw OutputError(path_ + ": " + describe(GetLastError()));
            }
            data += put;
            size -= put;
        }
    }

    void commit() override {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        if (CloseHandle(handle) == 0 ||
            (!temporary_.empty() &&
             MoveFileExW(temporary_.c_str(), widened(path_).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)) {
            const DWORD error = GetLastError();
            abandon();
            throw FileError(describe(error));
        }
        settled_ = true;
    }

  private:
    std::string path_;
    std::wstring temporary_;  // empty: written straight to path
    HANDLE handle_;
    bool settled_ = false;  // the new file is in path's place, or gone
};

}  // namespace

std::unique_ptr<InputSource> openInputFile(const std::string& path) {
    const HANDLE handle =
        CreateFileW(widened(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw FileError(describe(GetLastError()));
    }
    return std::make_unique<FileInput>(handle);
}

std::unique_ptr<ReplacingFile> replaceFile(const std::string& path) {
    // A device (NUL, CON) cannot be replaced: it is written as it is.
    const HANDLE existing =
        CreateFileW(widened(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            return std::make_unique<WindowsReplacingFile>(path, std::wstring(), existing);
        }
        CloseHandle(existing);
    } else if (const DWORD error = GetLastError(); error == ERROR_ACCESS_DENIED) {
        // A read-only file (or a folder) is not replaced either.
        throw FileError(describe(error));
    }
    // Beside path, so that the move stays within one volume; a name no other run has at
    // the same moment, as each takes the next free number after its process id.
    const std::wstring base = widened(path) + L".vql-" + std::to_wstring(GetCurrentProcessId());
    for (unsigned attempt = 0;; ++attempt) {
        const std::wstring temporary = base + L"-" + std::to_wstring(attempt);
        const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            return std::make_unique<WindowsReplacingFile>(path, temporary, handle);
        }
        if (const DWORD error = GetLastError(); error != ERROR_FILE_EXISTS || attempt == 1000) {
            throw FileError(describe(error));
        }
    }
}

bool sameFile(const std::string& a, const std::string& b) {
    const auto look = [](const std::string& name, BY_HANDLE_FILE_INFORMATION& information) {
        if (name == "-") {
            return GetFileInformationByHandle(GetStdHandle(STD_INPUT_HANDLE), &information) != 0;
        }
        const HANDLE handle = CreateFileW(
            widened(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return false;
        }
        const bool looked = GetFileInformationByHandle(handle, &information) != 0;
        CloseHandle(handle);
        return looked;
    };
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    return look(a, first) && look(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}
