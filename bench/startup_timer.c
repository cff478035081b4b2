// Times one run of a command, for bench/startup_bench.sh.
//
//   startup_timer --until TEXT command [args...]
//       microseconds from just before the start until TEXT has appeared on the command's
//       standard output; its standard input is a pipe, closed once TEXT has been seen.
//   startup_timer --stdin FILE command [args...]
//       microseconds from just before the start until the command has ended, with FILE as
//       its standard input and its standard output into /dev/null.
// The command is looked for in PATH when its name has no slash.
//
// Prints the figure on one line; exits with 1 when the command failed or TEXT never came.
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double nowMicroseconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

int main(int argc, char** argv) {
    if (argc < 4 || (strcmp(argv[1], "--until") != 0 && strcmp(argv[1], "--stdin") != 0)) {
        fprintf(stderr, "usage: startup_timer --until TEXT | --stdin FILE command [args...]\n");
        return 2;
    }
    const int until = strcmp(argv[1], "--until") == 0;
    if (until && argv[2][0] == '\0') {
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    if (until) {
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
            return 1;
        }
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, argv[2], O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }

    const double start = nowMicroseconds();
    pid_t child;
    if (posix_spawnp(&child, argv[3], &actions, NULL, &argv[3], environ) != 0) {
        return 1;
    }
    double end = 0;
    int seen = 0;
    if (until) {
        close(input[0]);
        close(output[1]);
        // Keeps the last strlen(TEXT) - 1 bytes, so TEXT is found across reads.
        const size_t textLength = strlen(argv[2]);
        char buffer[65536 + 1024];
        size_t kept = 0;
        ssize_t got;
        while ((got = read(output[0], buffer + kept, 65536)) > 0) {
            const size_t length = kept + (size_t)got;
            buffer[length] = '\0';
            if (!seen && memmem(buffer, length, argv[2], textLength) != NULL) {
                end = nowMicroseconds();
                seen = 1;
                close(input[1]);
            }
            kept = textLength - 1 < length ? textLength - 1 : length;
            memmove(buffer, buffer + length - kept, kept);
        }
        close(output[0]);
        if (!seen) {
            close(input[1]);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!until) {
        end = nowMicroseconds();
        seen = 1;
    }
    if (!seen || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return 1;
    }
    printf("%.0f\n", end - start);
    return 0;
}
