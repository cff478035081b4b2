/*
 * Prints the readme as a block of equal width in the accent colour. The lines are built for each
 * call, because one of them contains the contact address, and are padded as they are printed.
 * showReadme supplies the address fixed at build time, while printReadme takes any, which lets a
 * test try other lengths.
 */
#include <array>
#include <string>
#include <string_view>

#include "shell/shell.h"

#ifndef VQL_CONTACT_ADDRESS
// Used only when the build defines no address of its own.
#define VQL_CONTACT_ADDRESS "varnoquil@example.org"
#endif

namespace {

constexpr std::size_t lineWidth = 65;

// The text of each line before its padding.
std::array<std::string, 13> readmeLines(std::string_view contactAddress) {
    // The array's size is part of the contract: an extra line would not compile, and a missing one
    // would silently print as 65 blanks.
    return {
        "Welcome to Varnoquil. This can do a lot of",
        "cool stuff. It can create a random number table by specifying",
        "the min and max numbers in the table, and the # of columbs and",
        "rows. You can flip a coin for an amount of times you specify.",
        "Also you can generate a single random number by entering the",
        "on the number. You can ask the magic 8 ball questions, or even",
        "choose which way to go. With the direction chooser you can know",
        "where to go! With the item chooser you can enter any number of",
        "items and the program will choose one randomly for you.",
        "With the states chooser, you can know where to go for vaction!",
        "There are no known bugs with the program, if you find one please",
        "email it to me at " + std::string(contactAddress) + ", also if you have",
        "any questions or comments, feel free to email me. Enjoy!",
    };
}

}  // namespace

void printReadme(Console& console, std::string_view contactAddress) {
    console.setColour(ConsoleColour::Accent);
    const std::string padding(lineWidth, ' ');
    for (const std::string& line : readmeLines(contactAddress)) {
        console.printText(line);
        // A line longer than the width (a long contact address) is left as it is.
        if (line.size() < lineWidth) {
            // Without the condition the unsigned subtraction would wrap for a longer line, and
            // substr would then give all 65 blanks.
            console.printText(std::string_view(padding).substr(0, lineWidth - line.size()));
        }
        console.printText("\n");
    }
    console.printText("\n");
    console.setColour(ConsoleColour::Normal);
}

void showReadme(ToolContext& context) {
    printReadme(context.console, VQL_CONTACT_ADDRESS);
}
