#include <algorithm>

#include "jobs/tandrelcore.h"

namespace tandrel {

// Waits for each run with one deadline for all; a run that ended meanwhile (its end
// delivered inside a call made here) is left out.
bool TandrelCore::stopAllRuns(std::chrono::milliseconds bound) {
    Stopping = true;
    const std::vector<Vergleiche*> runs = runs_;
    log(4, "Haupt:  Vergleiche werden abgebrochen: " + std::to_string(runs.size()));
    for (Vergleiche* run : runs) run->Terminate();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (Vergleiche* run : runs) {
        if (std::find(runs_.begin(), runs_.end(), run) == runs_.end()) continue;
        if (run->waitForEnd(deadline)) run->finishNow();
    }
    if (runs_.empty()) return true;
    log(1, "Haupt:  Vergleiche nicht beendet: " + std::to_string(runs_.size()));
    return false;
}

void TandrelCore::FormClose() {
    log(8, "Haupt:  Programm beenden");
    log(9, "Haupt:  InI allgemein zurückschreiben");
    WindowGeometry written = Geometry;
    if (written.PosY >= kParked) {
        written.PosY = NTop;
        written.PosX = NLeft;
    }
    const IniResult result = writeProgramEnd(programPlaces().settings, written, SyncDir);
    if (!result) log(1, "Haupt:  Einstellungen nicht geschrieben: " + result.message);
    log(9, "Haupt:  FormClose erledigt");
}

}  // namespace tandrel
