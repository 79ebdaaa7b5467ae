#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/plan.h"
#include "jobs/model.h"
#include "support/clock.h"
#include "support/datetime.h"
#include "support/programfolder.h"

namespace tandrel {

// One thing the next run would do, with the file it concerns as it is now.
struct PreviewEntry {
    std::string group;  // "Herkunft -> Ziel", "Ziel -> Herkunft", "Löschen", "Rückfrage", ...
    PlannedAction action;
    int64_t size = -1;   // -1: a folder, or not there
    TDateTime date = 0;  // last write; 0 when unknown
};

struct Preview {
    std::vector<PreviewEntry> entries;
    std::vector<std::string> messages;  // what the run would report, e.g. a missing folder
};

// What the pair's next run would do, computed by the run's own planning pass with the run
// settings and the pair's memory in the state folder; no file is changed. The pair's
// Vorgang names its job file (for its memory); none for a file not saved yet. Blocks until
// the pass is done, or soon after cancel is set.
Preview previewPair(const TVergleichThread& pair, const ProgramPlaces& places, const Clock& clock,
                    const std::atomic<bool>* cancel = nullptr);

// The groups in the order the preview shows them.
const std::vector<std::string>& previewGroups();

}  // namespace tandrel
