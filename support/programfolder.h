#pragma once

#include <string>

namespace tandrel {

// The program's folder with a trailing "/", by the first rule that holds: TANDREL_HOME when
// set; the executable's folder when it holds a Main.sda (a build tree, a portable copy);
// else $XDG_DATA_HOME/tandrel, by default ~/.local/share/tandrel.
std::string programFolder();

// The folder of the running executable with a trailing "/"; "./" when it cannot be told.
std::string executableFolder();

// The user's base folder named by the XDG variable (XDG_DATA_HOME, XDG_CONFIG_HOME) when it
// holds an absolute path, else ~/ + fallback (".local/share", ".config"); with a trailing "/".
std::string xdgFolder(const char* variable, const char* fallback);

// Creates every missing level of the folder with mode 0700; 0 or the errno of the level
// that could not be made.
int createMissingFolders(const std::string& folder);

// Creates the folder where it is missing (new levels with mode 0700) and checks that it can
// be written. Empty when it can, else one line naming the folder and the reason.
std::string prepareProgramFolder(const std::string& folder);

}  // namespace tandrel
