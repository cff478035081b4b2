#pragma once

// Test-only seams for the console: scripted input and captured output.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

// Input delivered one line per read, the way a terminal hands it over. Each read records
// how much output had been written by then, so tests can see that prompts came first. The
// first typedAhead bytes are there before anyone asks for them, as from a pipe or a user
// typing ahead; the rest is typed only once the program waits for it.
class ScriptedInput : public InputSource {
  public:
    explicit ScriptedInput(std::string script, const std::string* output = nullptr)
        : script_(std::move(script)), output_(output) {}

    std::ptrdiff_t read(char* buffer, std::size_t size) override {
        ++reads;
        if (output_ != nullptr) {
            outputSeenAtRead.push_back(output_->size());
        }
        if (position_ == script_.size()) {
            return 0;
        }
        const std::size_t lineEnd = script_.find('\n', position_);
        const std::size_t available =
            (lineEnd == std::string::npos ? script_.size() : lineEnd + 1) - position_;
        const std::size_t count = std::min(size, available);
        std::memcpy(buffer, script_.data() + position_, count);
        position_ += count;
        return static_cast<std::ptrdiff_t>(count);
    }

    bool readyToRead() override { return position_ < typedAhead; }

    // What has not been handed over yet.
    std::string_view unread() const { return std::string_view(script_).substr(position_); }

    std::size_t typedAhead = 0;
    int reads = 0;
    std::vector<std::size_t> outputSeenAtRead;

  private:
    std::string script_;
    std::size_t position_ = 0;
    const std::string* output_;
};

// Collects everything written, and counts the writes and their sizes.
class CapturedOutput : public OutputSink {
  public:
    void write(const char* data, std::size_t size) override {
        ++writes;
        writeSizes.push_back(size);
        text.append(data, size);
    }
    std::string text;
    int writes = 0;
    std::vector<std::size_t> writeSizes;
};

// A console over a script, capturing what it writes.
struct ScriptedConsole {
    explicit ScriptedConsole(std::string script, bool colours = false)
        : input(std::move(script), &output.text), console(input, output, colours) {}

    // Everything written so far, after a flush.
    const std::string& text() {
        console.flush();
        return output.text;
    }

    CapturedOutput output;
    ScriptedInput input;
    Console console;
};

// Writes text in several colours and finishes: a change before text that is only
// whitespace, a change back to the colour already shown, and a change never shown at all.
inline void printColourScript(Console& console) {
    console.printText("plain ");
    console.setColour(ConsoleColour::Result);
    console.printText(" \n");  // whitespace looks the same in any colour
    console.printText(std::int64_t{1});
    console.setColour(ConsoleColour::Normal);
    console.printText(" ");
    console.setColour(ConsoleColour::Result);
    console.printText(std::int64_t{2});
    console.setColour(ConsoleColour::Accent);
    console.setColour(ConsoleColour::Banner);
    console.printText("B");
    console.setColour(ConsoleColour::Normal);
    console.printText("n");
    console.setColour(ConsoleColour::Accent);
    console.printText("a");
    console.finish();
}
