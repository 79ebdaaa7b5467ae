#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/dialogs.h"

namespace tandrel {

// tandrel --run [--answer ja|nein|alles|ignorieren] JOBFILE...
struct CommandLine {
    bool run = false;
    std::optional<DoubleChangeAnswer> answer;  // none: the question counts as closed
    bool allowMassDelete = false;              // go on past an emptied side or a mass deletion
    bool dryRun = false;                       // print what would be done, change nothing
    std::vector<std::string> jobFiles;
    std::string error;  // set when the arguments make no sense
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);
std::string usageText();

}  // namespace tandrel
