#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tandrel {

// The copy orders of one run. A pair is copied at most once per run and never straight back.
// Only a 64-bit key of each ordered pair of paths is kept: a run of a million copies needs
// 8 MB, without both paths of every copy. The keys of the latest orders sit in a small hashed
// table; from time to time they are sorted into one array, grown by the kernel without
// copying, so that memory never doubles for a moment.
// Why a key can never let a copy through that must be refused: a request is refused when the
// key of (Von, Nach) or of (Nach, Von) is kept; the key of a pair depends on nothing but its
// two paths, and every key given is kept (none is dropped or overwritten) until the run ends.
// So a pair ordered earlier in the run always finds its key. Two different pairs can share a
// key; then the later one is refused though it was never ordered: a copy this run leaves out
// (with 64-bit keys, about once in 10^7 runs of a million copies), never one made twice or
// straight back.
class CopyOrders {
public:
    using PathHash = uint64_t (*)(std::string_view path);
    // hash: the key of one path; tests give one that collides.
    explicit CopyOrders(PathHash hash = nullptr);
    ~CopyOrders();
    CopyOrders(const CopyOrders&) = delete;
    CopyOrders& operator=(const CopyOrders&) = delete;

    // True when Von to Nach, or Nach to Von, has been ordered in this run.
    bool contains(std::string_view Von, std::string_view Nach) const;
    void add(std::string_view Von, std::string_view Nach);
    size_t size() const { return count_; }
    // Forgets every order, for a run whose copies are over.
    void clear();

private:
    static uint64_t keyOf(uint64_t von, uint64_t nach);
    bool has(uint64_t key) const;
    void insertRecent(uint64_t key);
    void mergeRecent();
    void reserveSorted(size_t count);

    PathHash hash_;
    std::vector<uint64_t> recent_;  // open addressing; 0 marks a free slot
    size_t recentCount_ = 0;
    uint64_t* sorted_ = nullptr;  // ascending, in pages of its own
    size_t sortedCount_ = 0;
    size_t sortedBytes_ = 0;
    size_t count_ = 0;
};

}  // namespace tandrel
