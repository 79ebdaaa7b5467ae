/*
 * Runs a program in a forked child with a small fixed environment and returns its exit code,
 * stdout and stderr. The output goes through files in the scratch folder, which are read once the
 * child has ended.
 */
#include "tests/fakes/programrun.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/fakes/tempdir.h"

namespace tandrel::test {
namespace {

// The user id goes last: without root's rights the groups could no longer be changed.
bool dropToNobody() {
    const uid_t nobody = 65534;
    return setgroups(0, nullptr) == 0 && setresgid(nobody, nobody, nobody) == 0 &&
           setresuid(nobody, nobody, nobody) == 0;
}

}  // namespace

ProgramResult runProgram(const std::string& exe, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const std::string& scratch,
                         bool asNobody) {
    const std::string out = scratch + "/stdout";
    const std::string err = scratch + "/stderr";
    std::vector<std::string> variables{"PATH=/usr/bin:/bin", "LC_ALL=C",
                                       "TZ=CET-1CEST,M3.5.0,M10.5.0/3"};
    // Only these variables reach the program; nothing is inherited from the test process.
    variables.insert(variables.end(), environment.begin(), environment.end());
    const pid_t pid = fork();
    if (pid == 0) {
        // Opened before the change of user, so nobody needs no write access to the scratch folder.
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        alarm(60);  // kept across exec: a program that hangs fails the test
        if (asNobody && !dropToNobody()) _exit(126);
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        execve(exe.c_str(), argv.data(), envp.data());
        // Reached only when execve failed. _exit skips the exit handlers and buffers copied from
        // the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal, such as the alarm's, gives -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
}

}  // namespace tandrel::test
