// The signal handlers in a child process of their own: a signal is only recorded while they
// are installed, and ends the process at once after the default actions are back.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "console/signals.h"

namespace {

// How a child that installs the handlers, restores the defaults if asked, and raises signal
// ended: its exit status (the signal it recorded) or the signal that killed it, as
// "exit N" or "signal N".
std::string childEnding(int signal, bool restoreDefaults) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(10);
        installSignalHandlers();
        if (restoreDefaults) {
            restoreDefaultSignalActions();
        }
        std::raise(signal);
        _exit(pendingSignal());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        return "no child";
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status));
    }
    return "exit " + std::to_string(WEXITSTATUS(status));
}

TEST(SignalDefaults, RestoredDefaultsEndTheProcessWhereTheHandlersOnlyRecorded) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGPIPE}) {
        SCOPED_TRACE(signal);
        EXPECT_EQ(childEnding(signal, false), "exit " + std::to_string(signal));
        EXPECT_EQ(childEnding(signal, true), "signal " + std::to_string(signal));
    }
}

TEST(SignalDefaults, ASignalIgnoredAtStartStaysIgnoredAfterTheDefaultsAreBack) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(10);
        std::signal(SIGHUP, SIG_IGN);
        installSignalHandlers();
        restoreDefaultSignalActions();
        std::raise(SIGHUP);
        _exit(pendingSignal() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
