#pragma once

#include <string>

namespace tandrel {

// Moves an earlier version's single folder ($XDG_DATA_HOME/tandrel) to the XDG places once:
// the run memories "Laeufe" and the log files to the state folder, Main.sda to the settings
// folder, with LDat following a log that lay there. Job files and the backup folder "Loesch"
// stay, the earlier folder being the data folder. Nothing happens while TANDREL_HOME or a
// portable copy names the folder, or when nothing is left to move.
// Empty when nothing failed; else one line saying why the earlier folder stays in use: every
// part moved so far went back, so the next start tries again.
std::string moveEarlierProgramFolder();

}  // namespace tandrel
