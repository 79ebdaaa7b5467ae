#pragma once

#include <string>

namespace tandrel {

// The XDG autostart entry that starts the program with "Boot" when the user logs in.

// $XDG_CONFIG_HOME/autostart/tandrel.desktop, by default ~/.config/autostart/tandrel.desktop.
std::string autostartEntryPath();

// True while the entry is there.
bool autostartEnabled();

// The entry's command: "tandrel Boot" when the program found as tandrel on the search path
// (searchPath, as in PATH) is this executable, else the executable's absolute path, quoted
// as desktop entries want it where needed, and " Boot".
std::string autostartCommand(const std::string& executable, const std::string& searchPath);

// The entry's TryExec: "tandrel" where the command names it so, else the executable's path.
std::string autostartTryExec(const std::string& executable, const std::string& searchPath);

// Writes the entry for the executable, creating the folder when it is missing. Empty when
// done, else one line naming the file and the reason.
std::string enableAutostart(const std::string& executable);

// Removes the entry; one that is not there is fine. Empty when done, else the reason.
std::string disableAutostart();

}  // namespace tandrel
