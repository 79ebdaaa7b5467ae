#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/dialogs.h"
#include "support/programfolder.h"

namespace tandrel {

// tandrel --run [--answer ja|nein|alles|ignorieren] [--allow-mass-delete] [--dry-run]
//         JOBFILE...
// tandrel --help | -h
// tandrel --version
struct CommandLine {
    bool run = false;
    bool help = false;
    bool version = false;
    std::optional<DoubleChangeAnswer> answer;  // none: the question counts as closed
    bool allowMassDelete = false;              // go on past an emptied side or a mass deletion
    bool dryRun = false;                       // print what would be done, change nothing
    std::vector<std::string> jobFiles;
    std::string error;  // set when the arguments make no sense
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);
// The short form shown after a usage error.
std::string usageText();
// The whole explanation for --help, naming the places in use.
std::string helpText(const ProgramPlaces& places);
// The version texts of the About box for --version; settingsVersion is Main.sda's.
std::string versionText(int settingsVersion);

}  // namespace tandrel
