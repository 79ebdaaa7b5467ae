#pragma once

#include <string>

#include "session/sessionsetup.h"

namespace tandrel {

// The desktop program: start-up with the start screen, the tray and the main window.
// boot is true for the start with the single argument "Boot"; session is what the session
// said before the windows existed; folderProblem is why the program folder cannot be made or
// written (empty when it can), shown once in a box; jobFile, an absolute path or empty, is
// opened in the window, by the program already running if there is one. Returns the exit
// status.
int runDesktop(int argc, char** argv, bool boot, const SessionSetup& session,
               const std::string& folderProblem, const std::string& jobFile = {});

}  // namespace tandrel
