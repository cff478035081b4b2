#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>

#include "console/streams.h"

// The system's words for error as messageLine makes them; "error N" for an error the system
// has no words for.
std::string systemMessage(DWORD error);

// A message of the system's as one line of UTF-8: each run of carriage returns and line
// feeds in it is one space, and the spaces and full stop it ends with are gone.
std::string messageLine(std::wstring_view text);

// How much of the bytes consoleText took and how many UTF-16 units it made of them.
struct ConsoleText {
    std::size_t bytesTaken = 0;
    std::size_t unitsMade = 0;
};

// Turns the UTF-8 text in bytes into UTF-16 for a console, into units, which must have room
// for bytes.size() + 2 of them. A byte that starts no valid UTF-8 sequence is read in
// codePage, as a console showed such bytes before (text of a legacy encoding piped in); an
// incomplete sequence at the end is not taken, to be completed by the bytes that follow.
ConsoleText consoleText(std::string_view bytes, UINT codePage, std::span<wchar_t> units);

// Reads a Windows handle: a pipe or a file as bytes, untranslated; a console as the
// characters typed, in UTF-8. On a console, Ctrl-Z ends the input, as Windows programs do;
// elsewhere byte 0x1A is data like any other. A read wakes up with -1 when a control event
// arrives.
class HandleInput : public InputSource {
  public:
    // console: whether handle is a console.
    HandleInput(HANDLE handle, bool console) : handle_(handle), console_(console) {}
    std::ptrdiff_t read(char* buffer, std::size_t size) override;
    bool readyToRead() override;

  private:
    // One read of at most size bytes, as ReadFile reports it.
    BOOL readSome(char* buffer, DWORD size, DWORD* got);
    // The console's characters as UTF-8 in typed_, read when none are left.
    BOOL readSomeOfTheConsole(char* buffer, DWORD size, DWORD* got);

    static constexpr std::size_t consoleUnits = 4096;

    HANDLE handle_;
    bool console_;
    bool ended_ = false;
    // What the console gave and the program has not taken yet, in UTF-8; a high surrogate
    // whose other half comes with the next read.
    char typed_[3 * consoleUnits];
    std::size_t typedStart_ = 0;
    std::size_t typedEnd_ = 0;
    wchar_t highSurrogate_ = 0;
};

// Writes to a Windows handle: to a pipe or a file the bytes untranslated; to a console the
// characters of the UTF-8 text, through the console's own UTF-16 calls, so that they show
// whatever its code page. A closed pipe ends the program quietly with status 1; any other
// failure throws OutputError.
class HandleOutput : public OutputSink {
  public:
    explicit HandleOutput(HANDLE handle);
    void write(const char* data, std::size_t size) override;

  private:
    void writeToConsole(const char* data, std::size_t size);

    HANDLE handle_;
    bool console_;
    UINT codePage_;
    // The start of a UTF-8 sequence whose end comes with the next write.
    char waiting_[4] = {};
    std::size_t waitingSize_ = 0;
};
