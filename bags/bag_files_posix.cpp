/*
 * Does the bag's file work with POSIX calls: it finds and makes the state folder, locks, reads
 * whole files, and replaces or removes them durably. A replacement starts in beginReplacement,
 * which opens the new file; commit then writes, syncs and closes it, renames it over the target
 * and syncs the folder. The test hook is called through step after each stage. Failed system calls
 * become a BagFileError through failure, which takes the error number as a value because a later
 * call may change errno.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

BagFileError failure(const fs::path& path, int error) {
    return BagFileError(path.string() + ": " + std::strerror(error));
}

// Repeats an open that a signal interrupted. O_CLOEXEC keeps a program started by exec from
// inheriting the descriptor, and with it the lock.
int openRetrying(const fs::path& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// fsync of a folder, so that a rename or removal in it survives a power cut.
void syncFolder(const fs::path& folder) {
    const int fd = openRetrying(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        throw failure(folder, errno);
    }
    const int synced = fsync(fd);
    // Kept before close, which may set errno itself.
    const int error = errno;
    close(fd);
    if (synced != 0) {
        throw failure(folder, error);
    }
}

class PosixLock : public FileLock {
  public:
    explicit PosixLock(int fd) : fd_(fd) {}
    ~PosixLock() override { close(fd_); }
    PosixLock(const PosixLock&) = delete;
    PosixLock& operator=(const PosixLock&) = delete;

  private:
    int fd_;
};

class PosixReplacement : public DurableReplacement {
  public:
    PosixReplacement(fs::path target, fs::path temporary, int fd)
        : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}
    // fd_ is still open only when commit did not get as far as its close, so the unfinished new
    // file is removed here. Past that point commit cleans up for itself.
    ~PosixReplacement() override {
        if (fd_ >= 0) {
            close(fd_);
            unlink(temporary_.c_str());
        }
    }
    PosixReplacement(const PosixReplacement&) = delete;
    PosixReplacement& operator=(const PosixReplacement&) = delete;

    void commit(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t put = write(fd_, bytes.data(), bytes.size());
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw failure(temporary_, errno);
            }
            // write may take fewer bytes than it was given: if it puts 4 of 10, the loop goes on
            // with the other 6.
            bytes.remove_prefix(static_cast<std::size_t>(put));
        }
        step(ReplaceStep::Written);
        // The bytes must be on disk before the rename, or a power cut could leave the target's
        // name on a file without its content.
        if (fsync(fd_) != 0) {
            throw failure(temporary_, errno);
        }
        step(ReplaceStep::FileSynced);
        const int fd = fd_;
        // Given up before the close, so that the destructor does not close the same number again,
        // whether the close succeeds or fails.
        fd_ = -1;
        // A file system may report a failed write only when the file is closed.
        if (close(fd) != 0) {
            const int error = errno;
            unlink(temporary_.c_str());
            throw failure(temporary_, error);
        }
        step(ReplaceStep::Closed);
        // rename swaps the name in one step, so whoever opens the target finds the old file or the
        // new one, with no moment when it is missing.
        if (rename(temporary_.c_str(), target_.c_str()) != 0) {
            const int error = errno;
            unlink(temporary_.c_str());
            throw failure(target_, error);
        }
        step(ReplaceStep::Renamed);
        syncFolder(target_.parent_path());
        step(ReplaceStep::FolderSynced);
    }

  private:
    fs::path target_;
    fs::path temporary_;
    int fd_;
};

}  // namespace

fs::path stateFolder() {
    // An XDG_STATE_HOME that is empty or relative is passed over and HOME is used.
    if (const char* const state = std::getenv("XDG_STATE_HOME");
        state != nullptr && state[0] == '/') {
        return fs::path(state) / "vql";
    }
    const char* const home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        throw BagFileError("no state folder: neither XDG_STATE_HOME nor HOME is set");
    }
    return fs::path(home) / ".local" / "state" / "vql";
}

void makeFolders(const fs::path& folder) {
    fs::path made;
    for (const fs::path& part : folder) {
        // Works from the top down: for /home/u/x it tries /, /home, /home/u and /home/u/x.
        made /= part;
        // Making comes first and looking second, so a folder that another process makes at the
        // same time is no failure.
        if (mkdir(made.c_str(), 0700) == 0) {
            continue;
        }
        // stat and lstat below overwrite errno, and the last throw needs mkdir's own reason.
        const int error = errno;
        struct stat status;
        // stat follows links, so a link to a folder passes as a folder. When it fails, lstat tells
        // a dangling link from a name that is not there.
        if (stat(made.c_str(), &status) == 0) {
            if (S_ISDIR(status.st_mode)) {
                continue;
            }
            throw failure(made, ENOTDIR);
        }
        if (lstat(made.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
            throw BagFileError(made.string() + ": a link that leads nowhere");
        }
        throw failure(made, error);
    }
}

std::unique_ptr<FileLock> lockFile(const fs::path& path) {
    // No O_TRUNC and no write: the file's content plays no part, only the lock on it does.
    const int fd = openRetrying(path, O_RDWR | O_CREAT, 0600);
    if (fd < 0) {
        throw failure(path, errno);
    }
    // flock's lock belongs to this open file, so two opens conflict even in one process,
    // and it goes when the process ends, however it ends.
    while (flock(fd, LOCK_EX) != 0) {
        const int error = errno;
        if (error == EINTR) {
            // A signal interrupts flock. With none pending according to pendingSignal, the lock is
            // asked for again.
            if (const int signal = pendingSignal(); signal != 0) {
                close(fd);
                dieOfSignal(signal);
            }
            continue;
        }
        close(fd);
        throw failure(path, error);
    }
    return std::make_unique<PosixLock>(fd);
}

std::optional<std::string> readWholeFile(const fs::path& path) {
    const int fd = openRetrying(path, O_RDONLY);
    if (fd < 0) {
        // A missing file is an answer, not a failure: Bag::load makes a fresh state of it.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw failure(path, errno);
    }
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            close(fd);
            throw failure(path, error);
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return bytes;
}

void setReplaceStepHook(void (*hook)(ReplaceStep step)) {
    stepHook = hook;
}

std::unique_ptr<DurableReplacement> beginReplacement(const fs::path& target,
                                                     const fs::path& temporary) {
    const int fd = openRetrying(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        throw failure(temporary, errno);
    }
    auto replacement = std::make_unique<PosixReplacement>(target, temporary, fd);
    step(ReplaceStep::Created);
    return replacement;
}

void removeDurably(const fs::path& path) {
    if (unlink(path.c_str()) != 0) {
        // Nothing was there to remove, so the folder has no change to sync.
        if (errno == ENOENT) {
            return;
        }
        throw failure(path, errno);
    }
    syncFolder(path.parent_path());
}

std::string displayPath(const fs::path& path) {
    return path.string();
}
