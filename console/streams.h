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

// Reads a file descriptor, waking up early when a terminating signal arrives.
class FdInput : public InputSource {
  public:
    explicit FdInput(int fd) : fd_(fd) {}
    std::ptrdiff_t read(char* buffer, std::size_t size) override;

  private:
    int fd_;
};

// Writes to a file descriptor, retrying short and interrupted writes.
class FdOutput : public OutputSink {
  public:
    explicit FdOutput(int fd) : fd_(fd) {}
    void write(const char* data, std::size_t size) override;

  private:
    int fd_;
};
