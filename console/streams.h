#pragma once

#include <cstddef>
#include <stdexcept>
#include <string_view>

// Where the console's input comes from.
class InputSource {
  public:
    virtual ~InputSource() = default;
    // Reads at most size bytes into buffer and returns how many it read; 0 means the input
    // has ended for good, -1 that a signal arrived first and the caller should look at it.
    // A read that fails for any other reason throws InputError.
    virtual std::ptrdiff_t read(char* buffer, std::size_t size) = 0;
    // Whether a read would return at once, without waiting for input to arrive; false when
    // that cannot be known.
    virtual bool readyToRead() { return false; }
};

// Where the console's output goes.
class OutputSink {
  public:
    virtual ~OutputSink() = default;
    // Writes all size bytes of data, or throws OutputError.
    virtual void write(const char* data, std::size_t size) = 0;
};

// Thrown when input cannot be read (a directory, a closed stream, a reset connection);
// what() is the system's words.
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Thrown when output can no longer be written (a full disk, say); what() says why.
class OutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Makes the standard streams safe to use before anything else is opened; call first thing.
// On POSIX systems, each of the descriptors 0, 1 and 2 that is closed gets /dev/null,
// write-only for 0 and read-only for 1 and 2, so that nothing opened later takes its place
// and any use of them fails as a closed one would; and writeStandardErrorDirectly gets a
// copy of standard error of its own, which stays where it was whatever later happens to
// descriptor 2.
void reopenClosedStandardStreams();

// The process's standard input, as bytes, for the life of the process.
InputSource& standardInput();

// The process's standard output, as bytes, for the life of the process.
OutputSink& standardOutput();

// Writes message to standard error as it is, in one call that needs no memory, ignoring any
// failure: every line of the program's own there, the last words of a program that has run
// out of memory among them.
void writeStandardErrorDirectly(std::string_view message);
