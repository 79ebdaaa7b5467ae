#pragma once

#include <string>
#include <vector>

namespace bench {

struct Measured {
    double seconds = 0;
    long peakKiB = 0;  // the child's peak resident set
    int status = -1;
};

// Starts a small process that launches the measured programs. A child's peak resident set
// counts the memory of the process it was started from, so they are started from this one,
// made while the benchmark is still small, and not from the benchmark itself.
void startLauncher();

// Runs a program without a shell, its output discarded, and measures it from start to end.
Measured runProgram(const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment = {});

}  // namespace bench
