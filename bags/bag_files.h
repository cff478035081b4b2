#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The files a bag keeps in the user's state folder: the folder itself, a lock that keeps a
// second vql out, and the state file, replaced durably. Each platform's calls are in
// bag_files_posix.cpp or bag_files_windows.cpp.

// Thrown when a bag's folder or files cannot be found, made, locked, read or written; what()
// names the path and gives the system's words.
class BagFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// vql's state folder: $XDG_STATE_HOME/vql when XDG_STATE_HOME is an absolute path, else
// $HOME/.local/state/vql; on Windows %LOCALAPPDATA%\vql. Throws BagFileError when the
// environment names none.
std::filesystem::path stateFolder();

// Makes folder, and each folder above it that is missing, for the user alone; throws
// BagFileError naming the first that is no folder and cannot be made one (a link that leads
// nowhere, a file, a folder that takes no new entry).
void makeFolders(const std::filesystem::path& folder);

// An exclusive lock on a file, held until this is destroyed or the process ends, however it
// ends. Two holders never exist at once, in one process or in two.
class FileLock {
  public:
    virtual ~FileLock() = default;
};

// Locks the file at path, made empty when missing, waiting as long as another holds it; a
// signal that ends the program ends the wait. Throws BagFileError when the file cannot be
// made or locked.
std::unique_ptr<FileLock> lockFile(const std::filesystem::path& path);

// The whole content of the file at path, or nothing when there is no file there; throws
// BagFileError when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// The steps of a durable replacement, in order, for the tests that stop one after each.
enum class ReplaceStep { Created, Written, FileSynced, Closed, Renamed, FolderSynced };

// Test seam: a function called after each step of every replacement, or null (the
// default) for none.
void setReplaceStepHook(void (*hook)(ReplaceStep step));

// Puts new bytes in a file's place so that at every moment, a power cut included, the file
// holds its old bytes or all the new ones: the bytes go to a new file beside it, which is
// made sure on disk, then renamed over it, and the rename is made sure too.
class DurableReplacement {
  public:
    virtual ~DurableReplacement() = default;
    // Writes bytes to the new file and puts it in place; throws BagFileError when a step
    // fails, leaving the old file as it was.
    virtual void commit(std::string_view bytes) = 0;
};

// Starts replacing target with a new file at temporary (in the same folder), made at once so
// that a folder that takes no file is refused before anything is drawn; a file left at
// temporary by a run that was killed is overwritten. Throws BagFileError.
std::unique_ptr<DurableReplacement> beginReplacement(const std::filesystem::path& target,
                                                     const std::filesystem::path& temporary);

// Removes the file at path, if there is one, and makes the removal sure on disk; throws
// BagFileError when it cannot.
void removeDurably(const std::filesystem::path& path);

// path as UTF-8, for complaints.
std::string displayPath(const std::filesystem::path& path);
