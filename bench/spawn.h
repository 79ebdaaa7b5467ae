#pragma once

#include <string>
#include <vector>

namespace bench {

struct Measured {
    double seconds = 0;
    long peakKiB = 0;  // the child's peak resident set
    int status = -1;
};

// Runs a program without a shell, its output discarded, and measures it from start to end.
Measured runProgram(const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment = {});

}  // namespace bench
