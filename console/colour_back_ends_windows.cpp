#include "console/colour_back_ends_windows.h"

#include <cstdlib>

#include "console/terminal.h"

std::unique_ptr<ColourBackEnd> consoleColoursFor(HANDLE output, bool coloursAllowed) {
    DWORD mode = 0;
    // Not _isatty: the C runtime takes the NUL device for a terminal.
    if (!coloursAllowed || GetConsoleMode(output, &mode) == 0) {
        return nullptr;
    }
    // What the user had (`color 1e`, say) is kept apart from the foreground and comes back
    // at the end; light grey on black when the console does not say.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const std::uint16_t start = GetConsoleScreenBufferInfo(output, &info) != 0
                                    ? info.wAttributes
                                    : consoleAttribute(ConsoleColour::Normal);
    return std::make_unique<ConsoleAttributeColours>(start, [output](std::uint16_t attribute) {
        // A console that went away takes the colours with it; the text still goes out.
        SetConsoleTextAttribute(output, attribute);
    });
}

ColourBackEnd* standardOutputColours() {
    static const std::unique_ptr<ColourBackEnd> colours =
        consoleColoursFor(GetStdHandle(STD_OUTPUT_HANDLE),
                          terminal::coloursAllowed(std::getenv("NO_COLOR"), std::getenv("TERM")));
    return colours.get();
}

bool standardOutputIsUtf8Terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0 &&
           GetConsoleOutputCP() == CP_UTF8;
}
