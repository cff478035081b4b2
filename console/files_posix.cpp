#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/streams_posix.h"

namespace {

// A file read like standard input, closed with it.
class FileInput : public FdInput {
  public:
    explicit FileInput(int fd) : FdInput(fd), fd_(fd) {}
    ~FileInput() override { close(fd_); }
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

  private:
    int fd_;
};

class PosixReplacingFile : public ReplacingFile {
  public:
    PosixReplacingFile(std::string name, std::string path, std::string temporary, int fd)
        : name_(std::move(name)),
          path_(std::move(path)),
          temporary_(std::move(temporary)),
          fd_(fd) {}
    PosixReplacingFile(const PosixReplacingFile&) = delete;
    PosixReplacingFile& operator=(const PosixReplacingFile&) = delete;

    ~PosixReplacingFile() override { abandon(); }

    void abandon() noexcept override {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
        if (!settled_ && !temporary_.empty()) {
            unlink(temporary_.c_str());
            settled_ = true;
        }
    }

    void write(const char* data, std::size_t size) override {
        while (size > 0) {
            const ssize_t put = ::write(fd_, data, size);
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw OutputError(name_ + ": " + std::strerror(errno));
            }
            data += put;
            size -= static_cast<std::size_t>(put);
        }
    }

    void commit() override {
        const int fd = fd_;
        fd_ = -1;
        // The new file is on the disk before it takes the old one's place, so that a crash
        // leaves the old bytes or the new, never an empty file. A file system may report a
        // failed write only when the file is synced or closed.
        int error = !temporary_.empty() && fsync(fd) != 0 && errno != EINVAL ? errno : 0;
        if (close(fd) != 0 && error == 0) {
            error = errno;
        }
        if (error == 0 && !temporary_.empty() && rename(temporary_.c_str(), path_.c_str()) != 0) {
            error = errno;
        }
        if (error != 0) {
            abandon();
            throw FileError(std::strerror(error));
        }
        settled_ = true;
    }

  private:
    std::string name_;       // as given, for complaints
    std::string path_;       // what is replaced: name_, or the file a link leads to
    std::string temporary_;  // empty: written straight to path
    int fd_;
    bool settled_ = false;  // the new file is in path's place, or gone
};

// The name a new file for path is made as: path itself, or where the link path is (or the
// chain of links it starts) leads, though nothing is there yet. Throws FileError for a chain
// that does not end.
std::string nameToMake(const std::string& path) {
    std::string name = path;
    for (int links = 0;; ++links) {
        struct stat status;
        if (lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return name;
        }
        if (links == 40) {
            throw FileError(std::strerror(ELOOP));
        }
        std::vector<char> text(static_cast<std::size_t>(status.st_size) + 2);
        const ssize_t length = readlink(name.c_str(), text.data(), text.size());
        if (length < 0 || static_cast<std::size_t>(length) >= text.size()) {
            // Changed under vql: what it makes then is the name as given.
            return path;
        }
        const std::string led(text.data(), static_cast<std::size_t>(length));
        const std::size_t slash = name.rfind('/');
        name = led.starts_with('/') || slash == std::string::npos ? led
                                                                  : name.substr(0, slash + 1) + led;
    }
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
    const auto look = [](const std::string& name, struct stat& status) {
        return name == "-" ? fstat(STDIN_FILENO, &status) == 0 : stat(name.c_str(), &status) == 0;
    };
    struct stat first;
    struct stat second;
    return look(a, first) && look(b, second) && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::unique_ptr<InputSource> openInputFile(const std::string& path) {
    int fd;
    do {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw FileError(std::strerror(errno));
    }
    return std::make_unique<FileInput>(fd);
}

std::unique_ptr<ReplacingFile> replaceFile(const std::string& path) {
    struct stat existing;
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) {
        // A loop of links, say, is refused as shuf refuses it.
        throw FileError(std::strerror(errno));
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a FIFO (/dev/stdout, say) cannot be replaced: it is written as it is.
        int fd;
        do {
            fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            throw FileError(std::strerror(errno));
        }
        return std::make_unique<PosixReplacingFile>(path, path, std::string(), fd);
    }
    // A link keeps pointing where it did: the file it leads to is replaced, or made when
    // there is none yet.
    std::string target = path;
    if (exists) {
        if (char* const resolved = realpath(path.c_str(), nullptr); resolved != nullptr) {
            target = resolved;
            std::free(resolved);
        }
        // A file the user may not write is not replaced either, whoever owns its folder; root
        // may, as it may write it.
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            throw FileError(std::strerror(errno));
        }
    } else {
        target = nameToMake(path);
    }
    // Beside the file, so that the rename stays within one file system.
    std::vector<char> temporary(target.begin(), target.end());
    for (const char c : std::string_view(".vql-XXXXXX")) {
        temporary.push_back(c);
    }
    temporary.push_back('\0');
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        throw FileError(std::strerror(errno));
    }
    auto file = std::make_unique<PosixReplacingFile>(path, target, temporary.data(), fd);
    mode_t mode;
    if (exists) {
        // Its owner too, where vql may give it one (as root); else it is the user's own.
        if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            // Not allowed: the new file stays the user's, as any file they write is.
        }
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) {
        throw FileError(std::strerror(errno));
    }
    return file;
}
