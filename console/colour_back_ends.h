#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "console/console_colour.h"

// How a colour change reaches the screen: either as bytes written in line with the text (a
// terminal), or as a call made once all earlier text has been delivered (a Windows console).
class ColourBackEnd {
  public:
    virtual ~ColourBackEnd() = default;
    // The bytes that switch the text written after them to colour; empty when this back end
    // switches out of band, with apply.
    virtual std::string_view sequence(ConsoleColour colour) const = 0;
    // Switches to colour out of band; called only once all text written before the change
    // has been delivered.
    virtual void apply(ConsoleColour colour) = 0;
    // The bytes that bring back the colour found at start (a terminal's default colour);
    // empty when this back end brings it back out of band, with restore.
    virtual std::string_view restoreSequence() const = 0;
    // Brings back out of band what was found at start, if a colour change altered it; called
    // only once all text has been delivered, or when no more can be.
    virtual void restore() = 0;
};

// Terminal colours: the escape sequences of terminal.h, in line with the text.
class TerminalColours final : public ColourBackEnd {
  public:
    std::string_view sequence(ConsoleColour colour) const override;
    void apply(ConsoleColour) override {}
    std::string_view restoreSequence() const override;
    void restore() override {}
};

// Windows console character attributes, handed to setAttribute out of band. A colour changes
// only the foreground bits of the attributes found at start (startAttributes); the
// background and every other bit stay as they were, and restore puts back startAttributes.
class ConsoleAttributeColours final : public ColourBackEnd {
  public:
    using AttributeSetter = std::function<void(std::uint16_t attribute)>;
    ConsoleAttributeColours(std::uint16_t startAttributes, AttributeSetter setAttribute)
        : setAttribute_(std::move(setAttribute)), start_(startAttributes) {}
    std::string_view sequence(ConsoleColour) const override { return {}; }
    void apply(ConsoleColour colour) override;
    std::string_view restoreSequence() const override { return {}; }
    void restore() override;

  private:
    AttributeSetter setAttribute_;
    std::uint16_t start_;
    bool changed_ = false;
};

// The console character attribute of colour (bits: 1 blue, 2 green, 4 red, 8 intensity):
// Banner 5, Normal 7, Accent 9, Result 10; only these foreground bits are ever changed.
std::uint16_t consoleAttribute(ConsoleColour colour);

// The foreground bits of a console character attribute.
constexpr std::uint16_t consoleForegroundBits = 0x000F;

// The colours standard output gets, for the life of the process: null when it is not a
// terminal or console, or when NO_COLOR is set and not empty (or TERM is "dumb").
ColourBackEnd* standardOutputColours();

// Whether standard output is a terminal or console that shows UTF-8: on POSIX systems a
// terminal whose locale is UTF-8 (terminal::localeIsUtf8), on Windows a console whose output
// code page is UTF-8 (65001).
bool standardOutputIsUtf8Terminal();
