#pragma once

namespace tandrel {

// The desktop program: start-up with the start screen, the tray and the main window.
// boot is true for the start with the single argument "Boot". Returns the exit status.
int runDesktop(int argc, char** argv, bool boot);

}  // namespace tandrel
