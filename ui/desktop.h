#pragma once

#include <string>

#include "jobs/sessionend.h"

namespace tandrel {

// The desktop program: start-up with the start screen, the tray and the main window.
// boot is true for the start with the single argument "Boot"; session ends the desktop
// session when the shutdown window says so; folderProblem is why the program folder cannot
// be made or written (empty when it can), shown once in a box; jobFile, an absolute path or
// empty, is opened in the window, by the program already running if there is one. Returns
// the exit status.
int runDesktop(int argc, char** argv, bool boot, SessionEnd& session,
               const std::string& folderProblem, const std::string& jobFile = {});

}  // namespace tandrel
