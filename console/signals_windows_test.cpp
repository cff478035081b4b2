// The console control handler, run in a child process of its own (a death test), since it
// records the event for the whole process.

#include "console/signals_windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/files.h"
#include "console/streams_windows.h"

namespace {

// In a child: a thread that installs the handler (and so is the one it wakes) reads a pipe
// that nobody writes to, again and again, while a Ctrl-C is handled, and a Ctrl-Break comes
// soon after. Exits with the number of reads the handler woke, or 100 when the Ctrl-C was not
// what was recorded.
[[noreturn]] void countReadsWokenByCtrlC(int reads) {
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    if (CreatePipe(&reading, &writing, nullptr, 0) == 0) {
        std::_Exit(101);
    }
    std::atomic<int> woken{0};
    std::atomic<bool> installed{false};
    std::thread reader([&] {
        installSignalHandlers();
        installed = true;
        for (int read = 0; read < reads; ++read) {
            char byte = 0;
            DWORD got = 0;
            if (ReadFile(reading, &byte, 1, &got, nullptr) != 0 ||
                GetLastError() != ERROR_OPERATION_ABORTED) {
                return;
            }
            ++woken;
            // The next read starts later in the handler's wake window.
            Sleep(200);
        }
    });
    while (!installed) {
        Sleep(1);
    }
    Sleep(50);
    // A Ctrl-Break just after the Ctrl-C, while its handler still runs, changes nothing.
    std::thread later([] {
        Sleep(100);
        handleControlEvent(CTRL_BREAK_EVENT);
    });
    handleControlEvent(CTRL_C_EVENT);
    // A read the handler left waiting ends now that the pipe has no writer.
    CloseHandle(writing);
    reader.join();
    later.join();
    std::_Exit(pendingSignal() == SIGINT ? woken.load() : 100);
}

// In a child: exits with 0 when, once the default actions are back, the handler records
// nothing and at once passes the event on to the system's own handler.
[[noreturn]] void passOnAfterTheDefaultsAreBack() {
    installSignalHandlers();
    restoreDefaultSignalActions();
    const BOOL handled = handleControlEvent(CTRL_C_EVENT);
    std::_Exit(handled == FALSE && pendingSignal() == 0 ? 0 : 1);
}

// Output stuck behind a reader that does not read, say: a read or write started anywhere in
// the wake window is woken, not only the one under way when the event came.
TEST(WindowsControlEvents, EveryBlockedCallInTheWakeWindowIsWoken) {
    EXPECT_EXIT(countReadsWokenByCtrlC(4), testing::ExitedWithCode(4), "");
}

// In a child: the thread that installs the handler is busy for longer than any fixed wake
// window after a Ctrl-C, then writes to a pipe that nobody reads. Ends as the program does
// when that write is woken (STATUS_CONTROL_C_EXIT); exits with 100 when the write was left
// waiting until a watchdog read the pipe.
[[noreturn]] void writeLongAfterCtrlC() {
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    if (CreatePipe(&reading, &writing, nullptr, 4096) == 0) {
        std::_Exit(101);
    }
    std::atomic<bool> installed{false};
    std::atomic<bool> handled{false};
    std::thread worker([&] {
        installSignalHandlers();
        installed = true;
        while (!handled) {
            Sleep(1);
        }
        Sleep(3500);
        const std::string output(1 << 20, 'x');
        HandleOutput(writing).write(output.data(), output.size());
        std::_Exit(100);
    });
    while (!installed) {
        Sleep(1);
    }
    std::thread watchdog([reading] {
        Sleep(9000);
        std::vector<char> bytes(1 << 20);
        DWORD got = 0;
        while (ReadFile(reading, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) {
        }
    });
    std::thread control([&] {
        handled = true;
        handleControlEvent(CTRL_C_EVENT);
    });
    worker.join();
    std::_Exit(102);
}

// A blocking call started long after the event is woken too: no window in which a Ctrl-C is
// handled and then ignored.
TEST(WindowsControlEvents, AWriteStartedLongAfterTheEventIsWokenAndEndsTheProgram) {
    EXPECT_EXIT(writeLongAfterCtrlC(),
                testing::ExitedWithCode(static_cast<int>(STATUS_CONTROL_C_EXIT)), "");
}

// The program's last steps must not wait for a handler that keeps waking it: an event then
// is the system's to act on, which ends the program at once.
TEST(WindowsControlEvents, InTheLastStepsTheSystemHandlesEvents) {
    EXPECT_EXIT(passOnAfterTheDefaultsAreBack(), testing::ExitedWithCode(0), "");
}

// In a child: while main's thread waits to read input that never comes, as vql waits for
// what a user types into a console, event comes (the console window closed, the user logging
// off, the system shutting down); an -o file is being written meanwhile. Ends as a signal
// ends the program, the new file removed; exits with 100 if the read came back otherwise.
[[noreturn]] void readUntilEvent(DWORD event, const std::string& kept) {
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    if (CreatePipe(&reading, &writing, nullptr, 0) == 0) {
        std::_Exit(101);
    }
    installSignalHandlers();
    const std::unique_ptr<ReplacingFile> file = replaceFile(kept);
    file->write("half", 4);
    setBeforeDying([&file] { file->abandon(); });
    std::thread control([event] {
        Sleep(200);
        handleControlEvent(event);
    });
    HandleInput input(reading, false);
    HandleOutput output(GetStdHandle(STD_OUTPUT_HANDLE));
    Console console(input, output, false);
    std::int32_t number = 0;
    try {
        console.readNumber(number);
    } catch (...) {
    }
    std::_Exit(100);
}

// Wine sends a program no close, logoff or shutdown event (GenerateConsoleCtrlEvent makes
// only Ctrl-C and Ctrl-Break), so the handler is called as the system would call it.
TEST(WindowsControlEvents, AnEventFromOutsideTheKeyboardEndsAReadAndRemovesTheNewFile) {
    for (const DWORD event :
         {DWORD{CTRL_CLOSE_EVENT}, DWORD{CTRL_LOGOFF_EVENT}, DWORD{CTRL_SHUTDOWN_EVENT}}) {
        const std::filesystem::path folder =
            std::filesystem::path(testing::TempDir()) / ("vql-event-" + std::to_string(event));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string kept = (folder / "kept.txt").string();
        { std::ofstream(kept, std::ios::binary) << "kept\n"; }
        EXPECT_EXIT(readUntilEvent(event, kept),
                    testing::ExitedWithCode(static_cast<int>(STATUS_CONTROL_C_EXIT)), "")
            << "event " << event;
        std::ifstream in(kept, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        EXPECT_EQ(content, "kept\n") << "event " << event;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                                std::filesystem::directory_iterator()),
                  1)
            << "event " << event << ": the new file was left behind";
        in.close();
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
