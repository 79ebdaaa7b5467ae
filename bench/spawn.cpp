/*
 * Runs a program to its end and measures its wall time, peak memory and exit status. After
 * startLauncher the work is done in a forked helper: runProgram sends the arguments and then the
 * extra environment through one pipe, and the helper answers with one Measured through another.
 * Without a helper, runProgram launches the program directly from the calling process. Requests
 * and answers carry no number and the descriptors are shared without a lock, so only one thread
 * may call runProgram at a time.
 */
#include "spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

extern char** environ;

namespace bench {
namespace {

// -1 means that no helper exists; both are set only after a successful fork.
int toLauncher = -1;
int fromLauncher = -1;

// A pipe may take fewer bytes than offered, so the rest is offered again until all are written.
bool writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Also returns false when the other end is closed, which is how serve notices that the benchmark
// has ended.
bool readAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Sends the number of strings, then the length and bytes of each: {"cp", "-a"} takes 4 + (4 + 2) +
// (4 + 2) = 16 bytes. receiveStrings must read in exactly this order.
bool sendStrings(int fd, const std::vector<std::string>& strings) {
    const uint32_t count = static_cast<uint32_t>(strings.size());
    if (!writeAll(fd, &count, sizeof count)) return false;
    for (const std::string& s : strings) {
        const uint32_t size = static_cast<uint32_t>(s.size());
        if (!writeAll(fd, &size, sizeof size) || !writeAll(fd, s.data(), s.size())) return false;
    }
    return true;
}

bool receiveStrings(int fd, std::vector<std::string>& strings) {
    uint32_t count = 0;
    if (!readAll(fd, &count, sizeof count)) return false;
    strings.resize(count);
    for (std::string& s : strings) {
        uint32_t size = 0;
        if (!readAll(fd, &size, sizeof size)) return false;
        s.resize(size);
        if (!readAll(fd, s.data(), size)) return false;
    }
    return true;
}

Measured launch(const std::vector<std::string>& argv, const std::vector<std::string>& extra) {
    std::vector<std::string> args = argv;
    std::vector<char*> a;
    for (std::string& s : args) a.push_back(s.data());
    a.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> e;
    // The pointers are taken only once env is complete, since a growing vector would move its
    // strings and leave them dangling.
    for (std::string& s : env) e.push_back(s.data());
    e.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Measured m;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // If the program can't be started, m keeps its defaults, with status -1.
    if (posix_spawnp(&pid, a[0], &actions, nullptr, a.data(), e.data()) == 0) {
        int status = 0;
        rusage usage{};
        // wait4 reports the usage of this one child, where getrusage would give the largest peak
        // of all children so far.
        wait4(pid, &status, 0, &usage);
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m.peakKiB = usage.ru_maxrss;
        // A program ended by a signal also gets -1.
        m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return m;
}

[[noreturn]] void serve(int in, int out) {
    for (;;) {
        std::vector<std::string> argv, env;
        // _exit leaves out the exit handlers and the flushing of output buffers inherited from the
        // benchmark, which would otherwise be printed twice.
        if (!receiveStrings(in, argv) || !receiveStrings(in, env)) _exit(0);
        const Measured m = launch(argv, env);
        if (!writeAll(out, &m, sizeof m)) _exit(0);
    }
}

}  // namespace

void startLauncher() {
    int requests[2], results[2];
    if (pipe(requests) != 0 || pipe(results) != 0) return;
    const pid_t pid = fork();
    if (pid < 0) return;
    if (pid == 0) {
        // The helper must drop its copy of the request pipe's writing end, or its own read would
        // never see the end of the pipe and it would outlive the benchmark.
        close(requests[1]);
        close(results[0]);
        serve(requests[0], results[1]);
    }
    close(requests[0]);
    // Likewise, with this end kept open, a read here would wait forever if the helper died.
    close(results[1]);
    toLauncher = requests[1];
    fromLauncher = results[0];
}

Measured runProgram(const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment) {
    if (toLauncher < 0) return launch(argv, environment);
    Measured m;
    if (sendStrings(toLauncher, argv) && sendStrings(toLauncher, environment))
        readAll(fromLauncher, &m, sizeof m);
    return m;
}

}  // namespace bench
