#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/dialogs.h"
#include "support/programfolder.h"

namespace tandrel {

// How much of the runs the text on the console tells (-q, -v); failures always.
enum class Verbosity { Quiet, Normal, Verbose };

// tandrel --run [--answer ja|nein|alles|ignorieren] [--allow-mass-delete] [--dry-run]
//         [-v|-q] [--format text|json] JOBFILE...
// tandrel --help | -h
// tandrel --version
// (tandrel and tandrel Boot start the desktop program before any of this is read.)
struct CommandLine {
    bool run = false;
    bool help = false;
    bool version = false;
    std::optional<DoubleChangeAnswer> answer;  // none: the question counts as closed
    bool allowMassDelete = false;              // go on past an emptied side or a mass deletion
    bool dryRun = false;                       // print what would be done, change nothing
    Verbosity verbosity = Verbosity::Normal;
    bool json = false;  // --format=json: JSON lines on standard output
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
