#include "jobs/queuesnapshot.h"

#include "support/datetime.h"

namespace tandrel {
namespace {

// A later rule wins: a request made from a time point shows its time.
std::string zeitText(const TAusfuehrliste& entry) {
    if (entry.Zeitpunkt) return systemLongTime(entry.Zeit);
    if (entry.Starte) return "Soll";
    return "Normal";
}

}  // namespace

std::vector<QueueRow> queueSnapshot(const Ausfuehrliste& queue) {
    std::vector<QueueRow> rows;
    rows.reserve(queue.size());
    for (const TAusfuehrliste& entry : queue) {
        const TVergleichThread& pair = *entry.Vergleich;
        rows.push_back(
            {pair.Handle ? "Läuft" : "Wartet", zeitText(entry), pair.VonDir, pair.NachDir});
    }
    return rows;
}

}  // namespace tandrel
