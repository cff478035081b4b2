#pragma once

#include <cstddef>
#include <stdexcept>

// Where the console's input comes from.
class InputSource {
  public:
    virtual ~InputSource() = default;
    // Reads at most size bytes into buffer and returns how many it read; 0 means the input
    // has ended for good, -1 that a signal arrived first and the caller should look at it.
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

// Thrown when output can no longer be written (a full disk, say); what() says why.
class OutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that is closed, so that
// nothing the program opens later takes its place: write-only for 0 and read-only for 1 and
// 2, so that any use of them fails as a closed one would. Call before anything is opened.
void reopenClosedStandardStreams();

// Reads a file descriptor, waking up early when a signal arrives.
class FdInput : public InputSource {
  public:
    explicit FdInput(int fd) : fd_(fd) {}
    std::ptrdiff_t read(char* buffer, std::size_t size) override;
    bool readyToRead() override;

  private:
    int fd_;
};

// Writes to a file descriptor, retrying short and interrupted writes, and waiting for room
// when the descriptor is non-blocking.
class FdOutput : public OutputSink {
  public:
    explicit FdOutput(int fd) : fd_(fd) {}
    void write(const char* data, std::size_t size) override;

  private:
    int fd_;
};
