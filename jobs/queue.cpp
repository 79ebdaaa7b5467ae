/*
 * Holds the queue as one list in which firstWaiting finds the boundary by skipping the leading
 * entries with Starte set; insertRequest inserts exactly there.
 */
#include "jobs/queue.h"

namespace tandrel {

Ausfuehrliste::iterator Ausfuehrliste::insertRequest(const TAusfuehrliste& entry) {
    return entries_.insert(firstWaiting(), entry);
}

// Passing equal times as well keeps entries due at the same moment in insertion order.
Ausfuehrliste::iterator Ausfuehrliste::insertTimed(const TAusfuehrliste& entry) {
    auto at = entries_.begin();
    while (at != entries_.end() && at->Zeit <= entry.Zeit) ++at;
    return entries_.insert(at, entry);
}

Ausfuehrliste::iterator Ausfuehrliste::append(const TAusfuehrliste& entry) {
    return entries_.insert(entries_.end(), entry);
}

Ausfuehrliste::iterator Ausfuehrliste::firstWaiting() {
    auto entry = entries_.begin();
    while (entry != entries_.end() && entry->Starte) ++entry;
    return entry;
}

// Invalidates only the erased entry's iterator; a caller walking the list must step on first.
void Ausfuehrliste::remove(iterator entry) {
    entries_.erase(entry);
}

void Ausfuehrliste::removeIf(const std::function<bool(const TAusfuehrliste&)>& test) {
    entries_.remove_if(test);
}

}  // namespace tandrel
