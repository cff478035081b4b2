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
};

// Terminal colours: the escape sequences of terminal.h, in line with the text.
class TerminalColours final : public ColourBackEnd {
  public:
    std::string_view sequence(ConsoleColour colour) const override;
    void apply(ConsoleColour) override {}
};

// Windows console character attributes, handed to setAttribute out of band.
class ConsoleAttributeColours final : public ColourBackEnd {
  public:
    using AttributeSetter = std::function<void(std::uint16_t attribute)>;
    explicit ConsoleAttributeColours(AttributeSetter setAttribute)
        : setAttribute_(std::move(setAttribute)) {}
    std::string_view sequence(ConsoleColour) const override { return {}; }
    void apply(ConsoleColour colour) override;

  private:
    AttributeSetter setAttribute_;
};

// The console character attribute of colour (bits: 1 blue, 2 green, 4 red, 8 intensity):
// Banner 5, Normal 7, Accent 9, Result 10.
std::uint16_t consoleAttribute(ConsoleColour colour);

// The colours standard output gets, for the life of the process: null when it is not a
// terminal or console, or when NO_COLOR is set and not empty (or TERM is "dumb").
ColourBackEnd* standardOutputColours();
