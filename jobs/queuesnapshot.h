#pragma once

#include <string>
#include <vector>

#include "jobs/queue.h"

namespace tandrel {

// One queue entry as the status window lists it.
struct QueueRow {
    std::string Laeuft;  // "Läuft" while the entry's pair runs, otherwise "Wartet"
    std::string Zeit;    // "Normal", "Soll" for a request, the time of day for a time point
    std::string Von;     // the pair's folders, unshortened
    std::string Nach;
};

// The execution queue in queue order, one row per entry; empty for an empty queue.
std::vector<QueueRow> queueSnapshot(const Ausfuehrliste& queue);

}  // namespace tandrel
