#pragma once

#include "jobs/sessionend.h"

namespace tandrel {

// The desktop program: start-up with the start screen, the tray and the main window.
// boot is true for the start with the single argument "Boot"; session ends the desktop
// session when the shutdown window says so. Returns the exit status.
int runDesktop(int argc, char** argv, bool boot, SessionEnd& session);

}  // namespace tandrel
