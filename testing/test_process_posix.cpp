#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "testing/test_process.h"

void limitChild() {
    // Lowered only: a test may have set a tighter limit of its own before.
    rlimit fileSize = {};
    getrlimit(RLIMIT_FSIZE, &fileSize);
    fileSize.rlim_cur = std::min<rlim_t>(fileSize.rlim_cur, childFileSizeCap);
    fileSize.rlim_max = std::min<rlim_t>(fileSize.rlim_max, childFileSizeCap);
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_FSIZE, &fileSize);
    // Ctrl-\ and SIGXCPU would leave core files behind.
    setrlimit(RLIMIT_CORE, &noCore);
}

int waitForChild(pid_t child, bool& timedOut, std::chrono::steady_clock::time_point deadline) {
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) {
            return status;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            timedOut = true;
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int runShellCommand(const std::string& command, const std::string& outPath,
                    std::chrono::seconds allowed) {
    const auto deadline = std::chrono::steady_clock::now() + allowed;
    const pid_t child = fork();
    if (child == 0) {
        // A group of its own, so that the deadline ends whatever the command started too.
        setpgid(0, 0);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0) {
            _exit(127);
        }
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        close(out);
        limitChild();
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(child, child);
    bool timedOut = false;
    const int status = waitForChild(child, timedOut, deadline);
    kill(-child, SIGKILL);
    return !timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// The directory that holds every scratch directory of this test process. The process
// that made it removes it, with everything in it, when it exits; children that run on
// after a fork leave it alone.
class ScratchRoot {
  public:
    ScratchRoot() : owner_(getpid()) {
        const char* base = std::getenv("TMPDIR");
        const std::string parent = base != nullptr && *base != '\0' ? base : "/tmp";
        removeLeftovers(parent);
        path_ = parent + "/" + prefix + std::to_string(owner_) + "-XXXXXX";
        if (mkdtemp(path_.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
    }
    ~ScratchRoot() {
        if (getpid() == owner_) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;
    const std::string& path() const { return path_; }

  private:
    static constexpr const char* prefix = "vql-test-";

    // Removes the roots that test processes killed before they could clean up left in
    // parent: those whose owner no longer runs.
    static void removeLeftovers(const std::string& parent) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with(prefix)) {
                continue;
            }
            const long owner = std::strtol(name.c_str() + std::strlen(prefix), nullptr, 10);
            if (owner > 0 && kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH) {
                std::filesystem::remove_all(entry.path(), error);
            }
        }
    }

    std::string path_;
    pid_t owner_;
};

// The child's environment: the defaults, each replaced by an entry of the same name in
// extra, then the rest of extra.
std::vector<std::string> environmentFor(std::vector<std::string> defaults,
                                        const std::vector<std::string>& extra) {
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> environment;
    for (const std::string& entry : defaults) {
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& e) {
            return nameOf(e) == nameOf(entry);
        });
        if (!replaced) {
            environment.push_back(entry);
        }
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

// Runs program (vql) in the child after fork, with the arguments after its name and the
// environment given; never returns.
[[noreturn]] void execVql(std::vector<std::string> environment,
                          std::vector<std::string> arguments = {},
                          const std::string& program = VQL_BINARY,
                          const std::vector<int>& ignoredSignals = {}) {
    limitChild();
    // What the test process itself ignores or blocks is no business of vql's: a suite started
    // in the background (by a script's "&", by nohup) has SIGINT and SIGQUIT ignored, and
    // vql would keep them so.
    for (int number = 1; number < NSIG; ++number) {
        signal(number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int number : ignoredSignals) {
        signal(number, SIG_IGN);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
}

// In a child after fork: the limits options ask for.
void applyOptions(const VqlOptions& options) {
    for (const auto& [resource, value] : {std::pair{RLIMIT_AS, options.addressSpaceLimit},
                                          std::pair{RLIMIT_FSIZE, options.fileSizeLimit},
                                          std::pair{RLIMIT_STACK, options.stackLimit}}) {
        const rlimit limit{value, value};
        if (value != 0 && setrlimit(resource, &limit) != 0) {
            _exit(127);
        }
    }
}

// Records in run how a child ended, from its wait status.
void recordStatus(int status, VqlRun& run) {
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
}

// Waits for the child and records how it ended, with the standard error it left.
void finishRun(pid_t child, const std::string& errPath, VqlRun& run,
               std::chrono::seconds allowed = childDeadline) {
    recordStatus(waitForChild(child, run.timedOut, std::chrono::steady_clock::now() + allowed),
                 run);
    run.err = readFile(errPath, capturedOutputCap);
}

}  // namespace

std::string readFile(const std::string& path, std::size_t cap) {
    std::ifstream file(path, std::ios::binary);
    std::string text;
    char chunk[65536];
    while (text.size() < cap && file.read(chunk, sizeof chunk).gcount() > 0) {
        text.append(chunk, std::min<std::size_t>(static_cast<std::size_t>(file.gcount()),
                                                 cap - text.size()));
    }
    return text;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string makeTempDirectory() {
    static const ScratchRoot root;
    std::string pattern = root.path() + "/XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

ScratchDirectory::ScratchDirectory() : path_(makeTempDirectory()) {}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

void writeAll(int fd, const std::string& text);

// Runs vql with input as its standard input and standard output on the descriptor that
// openOutput returns in the child; whileRunning, if given, gets the child's pid before the
// run is waited for. openInput, if given, replaces input with the descriptor it returns.
// The standard descriptors in closed are closed before vql starts. vql is killed if it has not
// ended deadlineAfterWhileRunning after whileRunning returned.
VqlRun spawnVql(const std::string& input, const VqlOptions& options,
                const std::function<int()>& openOutput,
                const std::function<void(pid_t)>& whileRunning = {},
                const std::function<int()>& openInput = {}, const std::vector<int>& closed = {},
                std::chrono::seconds deadlineAfterWhileRunning = childDeadline) {
    const ScratchDirectory scratchDirectory;
    const std::string& scratch = scratchDirectory.path();
    writeFile(scratch + "/in", input);
    const std::string errPath = scratch + "/err";

    const pid_t child = fork();
    if (child == 0) {
        const int in = openInput ? openInput() : open((scratch + "/in").c_str(), O_RDONLY);
        const int out = openOutput();
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(scratch.c_str()) != 0) {
            _exit(127);
        }
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        applyOptions(options);
        for (const int fd : {in, out, err}) {
            if (fd > STDERR_FILENO) {
                close(fd);
            }
        }
        for (const int fd : closed) {
            close(fd);
        }
        execVql(environmentFor({"SDL_AUDIODRIVER=dummy"}, options.environment), options.arguments,
                VQL_BINARY, options.ignoredSignals);
    }
    if (whileRunning) {
        whileRunning(child);
    }
    VqlRun run;
    finishRun(child, errPath, run, deadlineAfterWhileRunning);
    return run;
}

}  // namespace

VqlRun runVqlTo(const std::string& input, const std::string& outPath, const VqlOptions& options) {
    VqlRun run = spawnVql(
        input, options, [&] { return open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); });
    if (outPath.rfind("/dev/", 0) != 0) {
        run.out = readFile(outPath);
    }
    return run;
}

VqlRun runVqlToClosedPipe(const std::string& input, const VqlOptions& options) {
    int ends[2];
    if (pipe(ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    close(ends[0]);
    VqlRun run = spawnVql(input, options, [&] { return ends[1]; });
    close(ends[1]);
    return run;
}

VqlRun runVqlToStalledPipe(const std::string& input, int signal, int afterMilliseconds) {
    int ends[2];
    if (pipe(ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Nobody reads, but the reading end stays open, so vql blocks once the pipe is full.
    VqlRun run = spawnVql(
        input, VqlOptions{}, [&] { return ends[1]; },
        [&](pid_t child) {
            usleep(static_cast<useconds_t>(afterMilliseconds) * 1000);
            kill(child, signal);
        },
        {}, {}, endingDeadline);
    close(ends[0]);
    close(ends[1]);
    return run;
}

VqlRun runVqlWithClosedStreams(const std::string& input, const std::vector<int>& closed,
                               const std::vector<std::string>& arguments) {
    const ScratchDirectory scratch;
    const std::string outPath = scratch.path() + "/out";
    VqlOptions options;
    options.arguments = arguments;
    VqlRun run = spawnVql(
        input, options, [&] { return open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); },
        {}, {}, closed);
    run.out = readFile(outPath);
    return run;
}

VqlRun runVqlToSlowNonBlockingPipe(const std::string& input) {
    int ends[2];
    if (pipe(ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Only vql's end is non-blocking: the flag belongs to the end, not to the pipe.
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    std::string out;
    VqlRun run = spawnVql(
        input, VqlOptions{}, [&] { return ends[1]; },
        [&](pid_t) {
            close(ends[1]);
            char buffer[4096];
            const auto deadline = std::chrono::steady_clock::now() + childDeadline;
            while (out.size() < capturedOutputCap && std::chrono::steady_clock::now() < deadline) {
                usleep(1000);
                const ssize_t got = read(ends[0], buffer, sizeof buffer);
                if (got <= 0) {
                    break;
                }
                out.append(buffer, static_cast<std::size_t>(got));
            }
            close(ends[0]);
        });
    run.out = out;
    return run;
}

VqlRun runVql(const std::string& input, const VqlOptions& options) {
    const ScratchDirectory scratch;
    return runVqlTo(input, scratch.path() + "/out", options);
}

namespace {

// Types into fd (and signals child) as typing says, from start on, then closes fd.
void typeInto(int fd, pid_t child, const std::vector<Typed>& typing,
              std::chrono::steady_clock::time_point start) {
    // A vql that ended early must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    for (const Typed& step : typing) {
        std::this_thread::sleep_until(start + std::chrono::duration<double>(step.at));
        if (step.signal != 0) {
            kill(child, step.signal);
        } else {
            [[maybe_unused]] const auto written = write(fd, step.text.data(), step.text.size());
        }
    }
    close(fd);
}

}  // namespace

VqlRun runVqlTyped(const std::vector<Typed>& typing, const VqlOptions& options) {
    int ends[2];
    if (pipe(ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const auto start = std::chrono::steady_clock::now();
    const ScratchDirectory scratch;
    const std::string outPath = scratch.path() + "/out";
    VqlRun run = spawnVql(
        "", options,
        [&] {
            close(ends[1]);
            return open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        },
        [&](pid_t child) {
            close(ends[0]);
            typeInto(ends[1], child, typing, start);
        },
        [&] { return ends[0]; });
    run.out = readFile(outPath);
    return run;
}

VqlRun runVqlOnResetConnection(const std::string& sent, const VqlOptions& options) {
    // A connection over the loopback: vql reads the client's end; the server's end sends, then
    // is closed with a reset (a zero linger time) instead of an orderly end.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no loopback listener");
    }
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    if (client < 0 || connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("no loopback connection");
    }
    const int server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    const ScratchDirectory scratch;
    const std::string outPath = scratch.path() + "/out";
    VqlRun run = spawnVql(
        "", options, [&] { return open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); },
        [&](pid_t) {
            close(client);
            writeAll(server, sent);
            usleep(200'000);
            const linger reset{1, 0};
            setsockopt(server, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            close(server);
        },
        [&] { return client; });
    run.out = readFile(outPath);
    return run;
}

VqlRun runVqlOnEndlessInput(const std::string& input, const std::string& filler,
                            const VqlOptions& options) {
    int ends[2];
    if (pipe(ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t writer = fork();
    if (writer == 0) {
        // Writes until vql has gone and the pipe breaks.
        close(ends[0]);
        std::string chunk;
        while (chunk.size() < 65536) {
            chunk += filler;
        }
        for (std::string_view rest = input; !rest.empty();) {
            const ssize_t put = write(ends[1], rest.data(), rest.size());
            if (put <= 0) {
                _exit(0);
            }
            rest.remove_prefix(static_cast<std::size_t>(put));
        }
        while (write(ends[1], chunk.data(), chunk.size()) > 0) {
        }
        _exit(0);
    }
    close(ends[1]);
    const ScratchDirectory scratch;
    const std::string outPath = scratch.path() + "/out";
    VqlRun run = spawnVql(
        "", options, [&] { return open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); }, {},
        [&] { return ends[0]; });
    close(ends[0]);
    waitpid(writer, nullptr, 0);
    run.out = readFile(outPath);
    return run;
}

namespace {

// A new pseudo-terminal that delivers lines whole, but echoes nothing typed into the output
// and passes line ends on as written.
void openTerminal(int& master, int& slave) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    termios settings{};
    tcgetattr(slave, &settings);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &settings);
}

// In a child after fork: runs vql in scratch with standard input and output on the terminal
// slave and standard error into errPath; never returns.
[[noreturn]] void execVqlOnTerminal(int slave, const std::string& scratch,
                                    const std::string& errPath, const VqlOptions& options) {
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || chdir(scratch.c_str()) != 0) {
        _exit(127);
    }
    applyOptions(options);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    close(slave);
    close(err);
    execVql(environmentFor({"SDL_AUDIODRIVER=dummy", "TERM=xterm"}, options.environment),
            options.arguments, VQL_BINARY, options.ignoredSignals);
}

// Reads what the terminal has for a run into out, waiting at most waitMs for it; false
// once nothing more can come.
bool readTerminal(int master, std::string& out, int waitMs) {
    pollfd ready = {master, POLLIN, 0};
    if (poll(&ready, 1, waitMs) <= 0) {
        return true;
    }
    char buffer[65536];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) {
        return false;  // EIO once every process has closed its end
    }
    out.append(buffer, static_cast<std::size_t>(got));
    return true;
}

// Like write(), but for the whole of text or an exception.
void writeAll(int fd, const std::string& text) {
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("could not write to a child");
    }
}

// The job-control parent of runVqlStoppedOnTerminal, in a child after fork: a session of its
// own on the terminal, vql in the foreground in a process group of its own. Reports 'S' on
// report when vql has stopped and continues it in the foreground once a byte comes on
// control. Exits as a shell reports how vql ended: its status, or 128 plus its signal.
[[noreturn]] void runJobControlParent(int slave, int report, int control,
                                      const std::string& scratch, const std::string& errPath) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    // Like a shell, it hands the terminal over to its job and takes it back from the
    // background.
    signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        tcsetpgrp(slave, getpid());
        signal(SIGTTOU, SIG_DFL);
        close(report);
        close(control);
        execVqlOnTerminal(slave, scratch, errPath, VqlOptions{});
    }
    setpgid(job, job);
    tcsetpgrp(slave, job);
    int status = 0;
    while (waitpid(job, &status, WUNTRACED) == job && WIFSTOPPED(status)) {
        tcsetpgrp(slave, getpgrp());
        char go = 0;
        if (write(report, "S", 1) != 1 || read(control, &go, 1) != 1) {
            break;
        }
        tcsetpgrp(slave, job);
        kill(-job, SIGCONT);
    }
    _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
}

}  // namespace

StoppedRun runVqlStoppedOnTerminal(const std::string& input, std::size_t stopAfter,
                                   std::size_t continueFor, int stops, std::chrono::seconds allowed,
                                   const std::string& lastKeys) {
    const ScratchDirectory scratchDirectory;
    const std::string errPath = scratchDirectory.path() + "/err";
    int master = -1;
    int slave = -1;
    openTerminal(master, slave);
    int report[2];
    int control[2];
    if (pipe(report) != 0 || pipe(control) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t parent = fork();
    if (parent == 0) {
        close(master);
        close(report[0]);
        close(control[1]);
        runJobControlParent(slave, report[1], control[0], scratchDirectory.path(), errPath);
    }
    close(slave);
    close(report[1]);
    close(control[0]);
    writeAll(master, input);

    StoppedRun result;
    std::string& out = result.run.out;
    // Where the next key is due, and which: Ctrl-Z until every stop is made, then Ctrl-C.
    std::size_t keyAt = stopAfter;
    bool keyTyped = false;
    bool interruptTyped = false;
    const auto deadline = std::chrono::steady_clock::now() + allowed;
    while (std::chrono::steady_clock::now() < deadline && out.size() < capturedOutputCap &&
           readTerminal(master, out, 10)) {
        if (!keyTyped && out.size() >= keyAt) {
            const bool stopping = result.stoppedAt.size() < static_cast<std::size_t>(stops);
            writeAll(master, stopping ? std::string("\x1a") : lastKeys);
            keyTyped = true;
            interruptTyped = !stopping;
        }
        // A vql that does not stop must not run its table to the end.
        if (!interruptTyped && out.size() > keyAt + 20'000'000) {
            writeAll(master, "\x03");
            interruptTyped = true;
        }
        pollfd news = {report[0], POLLIN, 0};
        if (poll(&news, 1, 0) <= 0) {
            continue;
        }
        char kind = 0;
        if (read(report[0], &kind, 1) != 1 || kind != 'S') {
            break;
        }
        // Stopped: whatever it wrote before is on its way; nothing more can come until fg.
        for (std::size_t before = 0; before != out.size();) {
            before = out.size();
            readTerminal(master, out, 200);
        }
        result.stoppedAt.push_back(out.size());
        keyAt = out.size() + continueFor;
        keyTyped = false;
        writeAll(control[1], "c");
    }
    // The rest of the output, once the parent has closed the terminal too.
    while (std::chrono::steady_clock::now() < deadline && out.size() < capturedOutputCap &&
           readTerminal(master, out, 1000)) {
    }
    close(master);
    close(report[0]);
    close(control[1]);
    const int status = waitForChild(parent, result.run.timedOut, deadline);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code > 128) {
        result.run.signal = code - 128;
    } else {
        result.run.exitCode = code;
    }
    result.run.err = readFile(errPath);
    return result;
}

namespace {

// Starts vql on a new pseudo-terminal as the leader of a session of its own, with the input
// typed; returns its pid and leaves master open in the caller.
pid_t startOnTerminal(const std::string& typed, const VqlOptions& options,
                      const std::string& scratch, const std::string& errPath, int& master) {
    int slave = -1;
    openTerminal(master, slave);
    const pid_t child = fork();
    if (child == 0) {
        close(master);
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        execVqlOnTerminal(slave, scratch, errPath, options);
    }
    close(slave);
    writeAll(master, typed);
    return child;
}

}  // namespace

VqlRun runVqlOnTerminal(const std::string& input, const VqlOptions& options,
                        std::size_t signalAfter, int signal, int secondSignal) {
    const ScratchDirectory scratchDirectory;
    const std::string errPath = scratchDirectory.path() + "/err";
    // Without an end of input when a signal is to come, so the program may be caught waiting.
    const std::string typed = signalAfter == 0 ? input + "\x04" : input;
    int master = -1;
    const pid_t child = startOnTerminal(typed, options, scratchDirectory.path(), errPath, master);

    VqlRun run;
    bool signalled = signalAfter == 0;
    auto deadline = std::chrono::steady_clock::now() + childDeadline;
    while (std::chrono::steady_clock::now() < deadline && run.out.size() < capturedOutputCap &&
           readTerminal(master, run.out, 100)) {
        if (!signalled && run.out.size() >= signalAfter) {
            kill(child, signal);
            if (secondSignal != 0) {
                // Apart, so the system delivers them in this order.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                kill(child, secondSignal);
            }
            signalled = true;
            deadline = std::min(deadline, std::chrono::steady_clock::now() + endingDeadline);
        }
    }
    close(master);
    recordStatus(waitForChild(child, run.timedOut, deadline), run);
    run.err = readFile(errPath);
    return run;
}

VqlRun runVqlOnStalledTerminal(const std::string& input, int signal, int afterMilliseconds,
                               std::size_t trickle, std::chrono::milliseconds allowed) {
    const ScratchDirectory scratchDirectory;
    const std::string errPath = scratchDirectory.path() + "/err";
    int master = -1;
    const pid_t child = startOnTerminal(input, {}, scratchDirectory.path(), errPath, master);
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMilliseconds));
    kill(child, signal);
    const auto deadline = std::chrono::steady_clock::now() + allowed;
    VqlRun run;
    if (trickle > 0) {
        // While vql waits for room, a little room, then none again.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string taken(trickle, '\0');
        [[maybe_unused]] const auto got = read(master, taken.data(), taken.size());
    }
    recordStatus(waitForChild(child, run.timedOut, deadline), run);
    close(master);
    run.err = readFile(errPath);
    return run;
}

VqlRun runTyped(const std::string& directory, const std::vector<std::string>& environment,
                const std::vector<Typed>& typing, const std::string& program,
                const std::vector<std::string>& arguments) {
    using Clock = std::chrono::steady_clock;
    const ScratchDirectory scratchDirectory;
    const std::string& scratch = scratchDirectory.path();
    int input[2];
    if (pipe(input) != 0) {
        throw std::runtime_error("pipe failed");
    }

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int out = open((scratch + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((scratch + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(directory.c_str()) != 0) {
            _exit(127);
        }
        dup2(input[0], STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        close(input[0]);
        close(input[1]);
        execVql(environment, arguments, program);
    }
    close(input[0]);
    typeInto(input[1], child, typing, start);

    VqlRun run;
    recordStatus(waitForChild(child, run.timedOut, Clock::now() + std::chrono::seconds(20)), run);
    run.out = readFile(scratch + "/out");
    run.err = readFile(scratch + "/err");
    return run;
}

SignalledRun runVqlSignalledWhileWorking(const std::string& outPath, const VqlOptions& options,
                                         int signal, int afterMilliseconds) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point sent;
    SignalledRun signalled;
    signalled.run = spawnVql(
        "", options, [&] { return open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); },
        [&](pid_t child) {
            usleep(static_cast<useconds_t>(afterMilliseconds) * 1000);
            sent = Clock::now();
            kill(child, signal);
        },
        {}, {}, endingDeadline);
    signalled.endedAfter =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
    return signalled;
}

VqlRun runVqlReadUntil(std::size_t wanted, std::chrono::milliseconds allowed,
                       const VqlOptions& options) {
    int ends[2];
    if (pipe(ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const auto deadline = std::chrono::steady_clock::now() + allowed;
    std::string out;
    VqlRun run = spawnVql(
        "", options,
        [&] {
            // vql must not hold the reading end itself, or it would never see the reader go.
            close(ends[0]);
            return ends[1];
        },
        [&](pid_t) {
            close(ends[1]);
            char buffer[4096];
            while (out.size() < wanted) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count();
                pollfd ready = {ends[0], POLLIN, 0};
                if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) {
                    break;
                }
                const ssize_t got =
                    read(ends[0], buffer, std::min(sizeof buffer, wanted - out.size()));
                if (got <= 0) {
                    break;
                }
                out.append(buffer, static_cast<std::size_t>(got));
            }
            close(ends[0]);
        },
        {}, {}, endingDeadline);
    run.out = out;
    return run;
}
