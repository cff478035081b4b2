#pragma once

// The four text colours the program uses. On a terminal they are drawn by the escape
// sequences in terminal.h; elsewhere they have no effect.
enum class ConsoleColour {
    Banner,  // dark magenta: the start-up banner
    Normal,  // the terminal's own default colour: menus and prompts
    Accent,  // bright blue: coin-flip lines and the readme
    Result,  // bright green: results of the tools
};
