#pragma once

#include <string>

namespace tandrel {

// The folders the program writes to, each with a trailing "/".
struct ProgramPlaces {
    ProgramPlaces() = default;
    // Everything in the one folder, as with TANDREL_HOME or a portable copy.
    ProgramPlaces(const std::string& folder)  // NOLINT(google-explicit-constructor)
        : settings(folder), state(folder), runtime(folder), jobs(folder), data(folder) {}

    std::string settings;  // Main.sda
    std::string state;     // Main.log (unless LDat names another file) and Laeufe/
    std::string runtime;   // tandrel.lock and tandrel.sock
    std::string jobs;      // where new job files are offered
    std::string data;      // "Loesch", the default backup folder
};

// The places by the first rule that holds: TANDREL_HOME when set, and the executable's
// folder when it holds a Main.sda (a build tree, a portable copy), each as the one folder;
// an earlier version's folder $XDG_DATA_HOME/tandrel that is not yet moved, as the one
// folder; else the XDG places (see xdgPlaces).
ProgramPlaces programPlaces();

// TANDREL_HOME, or the executable's folder when it holds a Main.sda: the one folder the
// user chose; else empty.
std::string chosenFolder();

// True while the earlier version's folder is the program's, no folder being chosen: it holds
// settings or run memories and the XDG places hold neither.
bool earlierFolderPending();

// $XDG_CONFIG_HOME/tandrel, $XDG_STATE_HOME/tandrel, $XDG_RUNTIME_DIR/tandrel (the state
// folder when the variable is unset), the documents folder + "Tandrel" (~/Tandrel without
// one) and $XDG_DATA_HOME/tandrel, each variable's default taken where it is unset.
ProgramPlaces xdgPlaces();

// The one folder of versions that kept everything together: $XDG_DATA_HOME/tandrel.
std::string earlierProgramFolder();

// The folder of the running executable with a trailing "/"; "./" when it cannot be told.
std::string executableFolder();

// The user's base folder named by the XDG variable (XDG_DATA_HOME, XDG_CONFIG_HOME) when it
// holds an absolute path, else ~/ + fallback (".local/share", ".config"); with a trailing "/".
std::string xdgFolder(const char* variable, const char* fallback);

// The user's documents folder from $XDG_CONFIG_HOME/user-dirs.dirs with a trailing "/", or
// empty when none is named there (or it is the home folder itself).
std::string documentsFolder();

// Creates every missing level of the folder with mode 0700; 0 or the errno of the level
// that could not be made.
int createMissingFolders(const std::string& folder);

// Creates the folder where it is missing (new levels with mode 0700) and checks that it can
// be written. Empty when it can, else one line naming the folder and the reason.
std::string prepareProgramFolder(const std::string& folder);

// Prepares the settings, state and runtime folders; the first problem line, or empty.
std::string prepareProgramPlaces(const ProgramPlaces& places);

}  // namespace tandrel
