#pragma once

#include "console/streams.h"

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
// when the descriptor is non-blocking. Once a terminating signal is pending no write blocks:
// what a reader does not take within half a second is dropped and the program ends by the
// signal. A reader that has gone ends the program quietly: by SIGPIPE, or with status 1 when
// SIGPIPE was ignored from the start. A pipe that a long output goes into is asked to hold a
// megabyte, so that the program computes ahead while the reader reads, instead of the two
// taking turns over 64 KiB.
class FdOutput : public OutputSink {
  public:
    explicit FdOutput(int fd) : fd_(fd) {}
    void write(const char* data, std::size_t size) override;

  private:
    int fd_;
    bool pipeWidened_ = false;
};
