#pragma once

#include <functional>
#include <list>

#include "jobs/model.h"

namespace tandrel {

// The execution queue: first the requests in the order they became requests, then the
// timed entries by Zeit, entries for the next day at the very end.
class Ausfuehrliste {
public:
    using iterator = std::list<TAusfuehrliste>::iterator;
    using const_iterator = std::list<TAusfuehrliste>::const_iterator;

    // Behind the requests already queued, ahead of every waiting timed entry.
    iterator insertRequest(const TAusfuehrliste& entry);
    // Behind the leading entries whose Zeit is earlier than or equal to the new one.
    iterator insertTimed(const TAusfuehrliste& entry);
    iterator append(const TAusfuehrliste& entry);
    void remove(iterator entry);
    // Removes every entry for which the test holds; the others keep their order.
    void removeIf(const std::function<bool(const TAusfuehrliste&)>& test);

    // The first timed entry still waiting for its time, or end().
    iterator firstWaiting();

    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    TAusfuehrliste& back() { return entries_.back(); }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

private:
    std::list<TAusfuehrliste> entries_;
};

}  // namespace tandrel
