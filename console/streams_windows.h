#pragma once

#include <windows.h>

#include "console/streams.h"

// Reads a Windows handle as bytes, untranslated: a console, a pipe or a file. On a console,
// Ctrl-Z ends the input, as Windows programs do; elsewhere byte 0x1A is data like any other.
// A read wakes up with -1 when a control event arrives.
class HandleInput : public InputSource {
  public:
    // console: whether handle is a console.
    HandleInput(HANDLE handle, bool console) : handle_(handle), console_(console) {}
    std::ptrdiff_t read(char* buffer, std::size_t size) override;
    bool readyToRead() override;

  private:
    HANDLE handle_;
    bool console_;
    bool ended_ = false;
};

// Writes to a Windows handle as bytes, untranslated. A closed pipe ends the program quietly
// with status 1; any other failure throws OutputError.
class HandleOutput : public OutputSink {
  public:
    explicit HandleOutput(HANDLE handle) : handle_(handle) {}
    void write(const char* data, std::size_t size) override;

  private:
    HANDLE handle_;
};
