/*
 * Runs the vql binary in a child process whose three standard streams are files, waits for it to
 * end, then reads back what it wrote and how it ended. runVql chooses an output file in a new
 * directory and hands over to runVqlTo, which makes a scratch directory for the input and error
 * files and does the fork, the wait and the reading.
 */
#include "shell/test_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// A missing or empty file gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

std::string makeTempDirectory() {
    const char* base = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/vql-test-XXXXXX";
    // mkdtemp puts the real name in place of the six X's, so pattern holds the finished path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

VqlRun runVqlTo(const std::string& input, const std::string& outPath,
                const VqlOptions& options) {
    const std::string scratch = makeTempDirectory();
    const std::string directory = options.directory.empty() ? scratch : options.directory;
    writeFile(scratch + "/in", input);
    const std::string errPath = scratch + "/err";

    std::vector<std::string> environment = {"SDL_AUDIODRIVER=dummy"};
    environment.insert(environment.end(), options.environment.begin(),
                       options.environment.end());
    // These pointers lead into the strings of environment, so that vector must stay unchanged
    // until execve has read them.
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(VQL_BINARY), nullptr};

    const pid_t child = fork();
    if (child == 0) {
        const int in = open((scratch + "/in").c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The files are opened before the chdir, so a relative outPath is resolved from the
        // caller's directory and not from the run's.
        if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) {
            // _exit skips the exit handlers and stream buffers copied from the test process. The
            // caller sees this as exitCode 127.
            _exit(127);
        }
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execve(VQL_BINARY, argv, envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);

    VqlRun run;
    // Devices are not read back: /dev/full yields zero bytes without end, so out stays empty for
    // them.
    if (outPath.rfind("/dev/", 0) != 0) {
        run.out = readFile(outPath);
    }
    run.err = readFile(errPath);
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    return run;
}

VqlRun runVql(const std::string& input, const VqlOptions& options) {
    const std::string scratch = makeTempDirectory();
    return runVqlTo(input, scratch + "/out", options);
}
