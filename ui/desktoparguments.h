#pragma once

#include <string>
#include <vector>

namespace tandrel {

// tandrel-desktop [Boot | VORGANGSDATEI]: the start at login, or a start with a job file to
// load (as the open command loads it).
struct DesktopArguments {
    bool boot = false;
    std::string jobFile;  // absolute
    std::string error;    // why the arguments cannot be used; empty when they can
};

DesktopArguments parseDesktopArguments(const std::vector<std::string>& arguments);

// The lines a second start sends to the program that runs: its job file to open, if any,
// then "zeigen".
std::vector<std::string> runningProgramRequests(const std::string& jobFile);

}  // namespace tandrel
