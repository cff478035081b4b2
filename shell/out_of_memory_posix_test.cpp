/*
 * Checks that running out of memory sends the text already printed, puts the colour back and then
 * writes one line to standard error. Because that line goes straight to the descriptor, the helper
 * redirects the descriptor itself for the length of the call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "shell/shell.h"
#include "testing/scripted_console.h"
#include "testing/test_process.h"

namespace {

// Runs report with standard error going to a file, and returns what it wrote there.
template <typename Report>
std::string standardErrorOf(const Report& report) {
    const ScratchDirectory scratch;
    const std::string path = scratch.path() + "/err";
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int saved = dup(STDERR_FILENO);
    // From here descriptor 2 is the file, and closing the first descriptor leaves it open.
    dup2(file, STDERR_FILENO);
    close(file);
    report();
    dup2(saved, STDERR_FILENO);
    close(saved);
    return readFile(path);
}

TEST(OutOfMemory, SendsTheOutputSoFarInTheDefaultColourThenSaysSoInOneLine) {
    ScriptedConsole scripted("", true);
    scripted.console.setColour(ConsoleColour::Result);
    // Leaves a colour set and a line unfinished, so the ending has something to put right.
    scripted.console.printText("half a result");
    int status = 0;
    const std::string err = standardErrorOf([&] { status = reportOutOfMemory(scripted.console); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "vql: out of memory\n");
    EXPECT_EQ(scripted.output.text, "\x1b[92mhalf a result\x1b[39m");
}

}  // namespace
