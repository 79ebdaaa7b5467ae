#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

namespace tandrel {

// One copy order of a run.
struct TAuftrag {
    int32_t Status = 0;
    int32_t Art = 1;  // file copy
    int64_t Bytes = 0;
    std::string Von;
    std::string Nach;
};

// The copy orders of one run, in the order of the requests. A pair is copied at most once
// per run and never straight back; the look-up is hashed, so a run of many copies stays
// linear.
class CopyOrders {
public:
    // True when Von to Nach, or Nach to Von, has been ordered in this run.
    bool contains(const std::string& Von, const std::string& Nach) const;
    void add(TAuftrag order);
    size_t size() const { return orders_.size(); }

private:
    // The paths with their hashes, so that a request hashes each path once for both
    // directions.
    struct Key {
        std::string_view von;
        std::string_view nach;
        size_t vonHash = 0;
        size_t nachHash = 0;
        bool operator==(const Key& other) const { return von == other.von && nach == other.nach; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    static Key keyOf(std::string_view von, std::string_view nach);

    std::deque<TAuftrag> orders_;  // a deque keeps its elements in place, so keys stay valid
    std::unordered_set<Key, KeyHash> keys_;
};

}  // namespace tandrel
