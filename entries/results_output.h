#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/files.h"

// Where a command's results go: its console, or for --output FILE a console of its own over a
// new file that replaces FILE in finish(), once every entry has been read and every draw made.
// FILE stays as it was when finish() is never reached.
class ResultsOutput {
  public:
    // Makes the new file beside path at once, so that a directory that takes no file is
    // refused before anything is read; throws CommandError "FILE: the system's words".
    ResultsOutput(Console& console, std::optional<std::string_view> path);
    ~ResultsOutput();
    ResultsOutput(const ResultsOutput&) = delete;
    ResultsOutput& operator=(const ResultsOutput&) = delete;

    // Whether the results replace file, a file read ("-": standard input).
    bool replaces(std::string_view file) const;
    // Where to print the results.
    Console& console() { return file_ ? *fileConsole_ : console_; }
    // For a file: sends the results and puts the file in FILE's place. A write that fails
    // throws OutputError, the move CommandError.
    void finish();

  private:
    // A file's console reads nothing.
    class NoInput : public InputSource {
        std::ptrdiff_t read(char*, std::size_t) override { return 0; }
    };

    Console& console_;
    std::string path_;
    NoInput noInput_;
    std::unique_ptr<ReplacingFile> file_;
    std::unique_ptr<Console> fileConsole_;
};
