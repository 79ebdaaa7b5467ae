#include "engine/copyorders.h"

#include "engine/runmemory.h"

namespace tandrel {

CopyOrders::CopyOrders(PathHash hash) : hash_(hash ? hash : pathHash) {}

// Ordered: the key of Von to Nach differs from that of Nach to Von.
uint64_t CopyOrders::keyOf(uint64_t von, uint64_t nach) {
    uint64_t k = von * 0x9e3779b97f4a7c15ULL + nach;
    k ^= k >> 31;
    k *= 0xbf58476d1ce4e5b9ULL;
    k ^= k >> 29;
    return k == 0 ? 1 : k;
}

bool CopyOrders::has(uint64_t key) const {
    if (slots_.empty()) return false;
    const size_t mask = slots_.size() - 1;
    for (size_t i = key & mask;; i = (i + 1) & mask) {
        if (slots_[i] == key) return true;
        if (slots_[i] == 0) return false;
    }
}

void CopyOrders::insert(uint64_t key) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = key & mask;; i = (i + 1) & mask) {
        if (slots_[i] == key) return;
        if (slots_[i] == 0) {
            slots_[i] = key;
            return;
        }
    }
}

bool CopyOrders::contains(std::string_view Von, std::string_view Nach) const {
    const uint64_t von = hash_(Von);
    const uint64_t nach = hash_(Nach);
    return has(keyOf(von, nach)) || has(keyOf(nach, von));
}

void CopyOrders::add(std::string_view Von, std::string_view Nach) {
    // Kept at most half full, so a look-up ends at a free slot soon.
    if ((count_ + 1) * 2 > slots_.size()) {
        std::vector<uint64_t> old(slots_.empty() ? 64 : slots_.size() * 2, 0);
        old.swap(slots_);
        for (const uint64_t key : old)
            if (key != 0) insert(key);
    }
    insert(keyOf(hash_(Von), hash_(Nach)));
    ++count_;
}

}  // namespace tandrel
