#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tandrel {

// The copy orders of one run. A pair is copied at most once per run and never straight back.
// Only a 64-bit key of each ordered pair of paths is kept, so a run of a million copies needs
// a few megabytes: a collision can only make a pair look ordered that was not (a copy refused
// that would have been allowed), never hide one that was, since every order's own key is
// stored.
class CopyOrders {
public:
    // True when Von to Nach, or Nach to Von, has been ordered in this run.
    bool contains(std::string_view Von, std::string_view Nach) const;
    void add(std::string_view Von, std::string_view Nach);
    size_t size() const { return count_; }

private:
    static uint64_t keyOf(uint64_t von, uint64_t nach);
    bool has(uint64_t key) const;
    void insert(uint64_t key);

    std::vector<uint64_t> slots_;  // open addressing; 0 marks a free slot
    size_t count_ = 0;
};

}  // namespace tandrel
