#pragma once

#include <string>
#include <vector>

namespace tandrel::test {

struct ProgramResult {
    int status = -1;  // the exit status, or -1 when the program did not exit by itself
    std::string out;
    std::string err;
};

// Runs the program with the arguments in a child process with a small fresh environment
// (PATH, LC_ALL=C, TZ, no display) plus the given "NAME=value" entries; as the unprivileged
// user nobody when asked. Standard output and error pass through files in the scratch folder.
ProgramResult runProgram(const std::string& exe, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const std::string& scratch,
                         bool asNobody = false);

}  // namespace tandrel::test
