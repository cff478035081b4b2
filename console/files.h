#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "console/streams.h"

// Named files, for commands that read entries from them and write results to them.

// Thrown when a named file cannot be opened, read, written or put in place; what() is the
// system's words, without the file's name.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file at path, opened for reading as standard input is read (a signal wakes a read);
// throws FileError when it cannot be opened. Its reads throw InputError, as standard input's.
std::unique_ptr<InputSource> openInputFile(const std::string& path);

// Output that replaces the file at path as a whole. It is written to a new file in path's
// directory, which takes path's place in one step in commit(): path holds its old bytes or
// all the new ones, never a part. Without commit() the new file is removed again.
class ReplacingFile : public OutputSink {
  public:
    // Puts the written file in path's place; throws FileError when that fails, the new file
    // removed.
    virtual void commit() = 0;
    // Removes the new file at once, for a program about to die of a signal; needs no memory
    // and does not throw.
    virtual void abandon() noexcept = 0;
};

// A ReplacingFile for path; throws FileError when the new file cannot be made, or path is a
// file the user may not write or a loop of links. A link is followed, a dangling one too (the
// file it names is made). A write that fails throws OutputError with the system's words after
// "PATH: ". The new file gets path's permissions when path exists, else those a new file gets.
std::unique_ptr<ReplacingFile> replaceFile(const std::string& path);

// Whether the two names lead to one and the same file ("-": standard input's); false when
// either cannot be looked at.
bool sameFile(const std::string& a, const std::string& b);
