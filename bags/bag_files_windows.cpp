/*
 * Does the bag's file work with Windows calls. Paths go to the wide functions as they are and
 * become UTF-8 only for complaints, through displayPath. A replacement starts in beginReplacement,
 * which makes the new file; commit then writes, flushes and closes it and moves it over the
 * target, with step calling the test hook after each stage. Failed calls become a BagFileError
 * built from the GetLastError code, which has to be read before another call, such as CloseHandle,
 * can change it.
 */
#include <windows.h>

#include "bags/bag_files.h"
#include "console/signals.h"

namespace {

namespace fs = std::filesystem;

void (*stepHook)(ReplaceStep) = nullptr;

void step(ReplaceStep done) {
    if (stepHook != nullptr) {
        stepHook(done);
    }
}

// Gives the system's words for an error code, or the bare number, such as "error 1234", when
// FormatMessageA finds no text and returns 0.
std::string describe(DWORD error) {
    char text[256] = "";
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, sizeof text, nullptr);
    std::string message(text, length);
    // System messages end with a full stop and a line break, which would split a complaint:
    // "Access is denied.\r\n" becomes "Access is denied".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(error) : message;
}

BagFileError failure(const fs::path& path, DWORD error) {
    return BagFileError(displayPath(path) + ": " + describe(error));
}

class WindowsLock : public FileLock {
  public:
    explicit WindowsLock(HANDLE handle) : handle_(handle) {}
    // Closing the handle gives the lock back, as does the end of the process.
    ~WindowsLock() override { CloseHandle(handle_); }
    WindowsLock(const WindowsLock&) = delete;
    WindowsLock& operator=(const WindowsLock&) = delete;

  private:
    HANDLE handle_;
};

class WindowsReplacement : public DurableReplacement {
  public:
    WindowsReplacement(fs::path target, fs::path temporary, HANDLE handle)
        : target_(std::move(target)), temporary_(std::move(temporary)), handle_(handle) {}
    // The handle is still held only when commit did not get as far as its close. It is closed
    // before the delete because the file was opened without sharing, so DeleteFileW would fail
    // while it is open.
    ~WindowsReplacement() override {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
            DeleteFileW(temporary_.c_str());
        }
    }
    WindowsReplacement(const WindowsReplacement&) = delete;
    WindowsReplacement& operator=(const WindowsReplacement&) = delete;

    void commit(std::string_view bytes) override {
        while (!bytes.empty()) {
            DWORD put = 0;
            // WriteFile takes its count as a 32-bit DWORD, so the bytes go in pieces of at most 1
            // GiB: 2.5 GiB goes as 1, 1 and 0.5.
            const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
            if (WriteFile(handle_, bytes.data(), size, &put, nullptr) == 0) {
                throw failure(temporary_, GetLastError());
            }
            bytes.remove_prefix(put);
        }
        step(ReplaceStep::Written);
        // Plays the part of fsync: the content must be on disk before the move gives it the
        // target's name.
        if (FlushFileBuffers(handle_) == 0) {
            throw failure(temporary_, GetLastError());
        }
        step(ReplaceStep::FileSynced);
        const HANDLE handle = handle_;
        // Marked as given up before the close, so the destructor does not close it a second time.
        handle_ = INVALID_HANDLE_VALUE;
        // The close has to come before the move, because a file opened without sharing cannot be
        // renamed while its handle is open.
        if (CloseHandle(handle) == 0) {
            const DWORD error = GetLastError();
            DeleteFileW(temporary_.c_str());
            throw failure(temporary_, error);
        }
        step(ReplaceStep::Closed);
        // Write-through: the move is on disk when it returns, which is what a folder's
        // fsync gives on POSIX.
        if (MoveFileExW(temporary_.c_str(), target_.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
            const DWORD error = GetLastError();
            DeleteFileW(temporary_.c_str());
            throw failure(target_, error);
        }
        step(ReplaceStep::Renamed);
        // The write-through move leaves no folder sync to do, so this step is reported at once and
        // the hook sees the same steps as on POSIX.
        step(ReplaceStep::FolderSynced);
    }

  private:
    fs::path target_;
    fs::path temporary_;
    HANDLE handle_;
};

}  // namespace

fs::path stateFolder() {
    wchar_t folder[32768];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", folder, 32768);
    // On success length leaves out the ending null. When the buffer is too small it is the size
    // needed instead, so a value of 32768 or more must not be used to read from folder.
    if (length == 0 || length >= 32768) {
        throw BagFileError("no state folder: LOCALAPPDATA is not set");
    }
    return fs::path(std::wstring(folder, length)) / L"vql";
}

void makeFolders(const fs::path& folder) {
    fs::path made;
    for (const fs::path& part : folder) {
        made /= part;
        // The drive's root ("C:\") and a share's are there already.
        if (!made.has_relative_path() || CreateDirectoryW(made.c_str(), nullptr) != 0) {
            continue;
        }
        const DWORD error = GetLastError();
        // Access can also be denied for a folder that exists already, so both codes go on to the
        // attributes, which settle whether a folder is there.
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
            throw failure(made, error);
        }
        const DWORD attributes = GetFileAttributesW(made.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            if (error == ERROR_ALREADY_EXISTS) {
                throw BagFileError(displayPath(made) + ": a link that leads nowhere");
            }
            // error is still CreateDirectoryW's code, read before the attributes were asked for.
            throw failure(made, error);
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            throw failure(made, ERROR_DIRECTORY);
        }
    }
}

std::unique_ptr<FileLock> lockFile(const fs::path& path) {
    // Sharing is wide open so that a second vql can open the file and wait for its lock; without
    // it, that open would fail at once. OPEN_ALWAYS makes a missing file and keeps one that is
    // there.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw failure(path, GetLastError());
    }
    // The lock belongs to this handle, so two handles conflict even in one process. A wait
    // that cannot be woken would keep Ctrl-C waiting, so it asks again every 10 ms.
    for (;;) {
        // The zeroed offset and the two MAXDWORD halves of the length make a range from the first
        // byte to far past the end. Windows allows locking past the end, so an empty file will do.
        OVERLAPPED whole = {};
        if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                       MAXDWORD, &whole) != 0) {
            return std::make_unique<WindowsLock>(handle);
        }
        // A lock violation means that another handle holds the lock, and the loop goes on. Other
        // codes are real failures.
        if (const DWORD error = GetLastError(); error != ERROR_LOCK_VIOLATION) {
            CloseHandle(handle);
            throw failure(path, error);
        }
        if (const int signal = pendingSignal(); signal != 0) {
            CloseHandle(handle);
            dieOfSignal(signal);
        }
        Sleep(10);
    }
}

std::optional<std::string> readWholeFile(const fs::path& path) {
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Only a missing file counts as no bag. A missing folder gives a different code and is
        // thrown; Bag's constructor has made the folder by then.
        if (error == ERROR_FILE_NOT_FOUND) {
            return std::nullopt;
        }
        throw failure(path, error);
    }
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) == 0) {
            const DWORD error = GetLastError();
            CloseHandle(handle);
            throw failure(path, error);
        }
        // A read that succeeds with no bytes marks the end of the file.
        if (got == 0) {
            break;
        }
        bytes.append(buffer, got);
    }
    CloseHandle(handle);
    return bytes;
}

void setReplaceStepHook(void (*hook)(ReplaceStep step)) {
    stepHook = hook;
}

std::unique_ptr<DurableReplacement> beginReplacement(const fs::path& target,
                                                     const fs::path& temporary) {
    // The share mode of 0 keeps others from opening the new file while it is being written.
    const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw failure(temporary, GetLastError());
    }
    auto replacement = std::make_unique<WindowsReplacement>(target, temporary, handle);
    step(ReplaceStep::Created);
    return replacement;
}

void removeDurably(const fs::path& path) {
    if (DeleteFileW(path.c_str()) == 0) {
        // A file that is already gone counts as removed.
        if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
            throw failure(path, error);
        }
    }
}

std::string displayPath(const fs::path& path) {
    const std::wstring& wide = path.native();
    const int size = static_cast<int>(wide.size());
    // The first call has no buffer and only returns the size needed; the second fills the text.
    // The size can exceed the number of wide characters: "é" is one of them but two bytes in
    // UTF-8. Because the length is passed, no ending null is counted.
    std::string text(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), size,
                                                                  nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), static_cast<int>(text.size()),
                        nullptr, nullptr);
    return text;
}
