#include "engine/copyorders.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

#include "engine/runmemory.h"

namespace tandrel {
namespace {

// The latest keys are sorted in once they are a sixteenth of the sorted ones (at least 1024):
// the table stays small, and each key is moved a few dozen times in a run of a million.
constexpr size_t kMinRecent = 1024;

size_t recentLimit(size_t sorted) {
    return std::max(kMinRecent, sorted / 16);
}

// Twice the limit, a power of two: at most half full, so a look-up soon meets a free slot.
size_t recentCapacity(size_t limit) {
    size_t capacity = 16;
    while (capacity < 2 * limit) capacity *= 2;
    return capacity;
}

}  // namespace

CopyOrders::CopyOrders(PathHash hash)
    : hash_(hash ? hash : pathHash), recent_(recentCapacity(kMinRecent), 0) {}

CopyOrders::~CopyOrders() {
    clear();
}

void CopyOrders::clear() {
    if (sorted_) munmap(sorted_, sortedBytes_);
    sorted_ = nullptr;
    sortedBytes_ = sortedCount_ = recentCount_ = count_ = 0;
    std::vector<uint64_t>(recentCapacity(kMinRecent), 0).swap(recent_);
}

// Ordered: the key of Von to Nach differs from that of Nach to Von.
uint64_t CopyOrders::keyOf(uint64_t von, uint64_t nach) {
    uint64_t k = von * 0x9e3779b97f4a7c15ULL + nach;
    k ^= k >> 31;
    k *= 0xbf58476d1ce4e5b9ULL;
    k ^= k >> 29;
    return k == 0 ? 1 : k;
}

bool CopyOrders::has(uint64_t key) const {
    const size_t mask = recent_.size() - 1;
    for (size_t i = key & mask; recent_[i] != 0; i = (i + 1) & mask)
        if (recent_[i] == key) return true;
    return std::binary_search(sorted_, sorted_ + sortedCount_, key);
}

void CopyOrders::insertRecent(uint64_t key) {
    const size_t mask = recent_.size() - 1;
    for (size_t i = key & mask;; i = (i + 1) & mask) {
        if (recent_[i] == key) return;
        if (recent_[i] == 0) {
            recent_[i] = key;
            ++recentCount_;
            return;
        }
    }
}

// Grows the sorted keys' pages; the kernel moves pages instead of copying them, and pages
// not yet written cost no memory.
void CopyOrders::reserveSorted(size_t count) {
    const size_t page = 4096;
    size_t bytes = (count * sizeof(uint64_t) + page - 1) / page * page;
    if (bytes <= sortedBytes_) return;
    bytes = std::max(bytes, 2 * sortedBytes_);
    void* block =
        sorted_ ? mremap(sorted_, sortedBytes_, bytes, MREMAP_MAYMOVE)
                : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    sorted_ = static_cast<uint64_t*>(block);
    sortedBytes_ = bytes;
}

// Merged from the back, so the sorted keys move in place.
void CopyOrders::mergeRecent() {
    std::vector<uint64_t> latest;
    latest.reserve(recentCount_);
    for (const uint64_t key : recent_)
        if (key != 0) latest.push_back(key);
    std::sort(latest.begin(), latest.end());
    reserveSorted(sortedCount_ + latest.size());
    size_t from = sortedCount_;
    size_t to = sortedCount_ + latest.size();
    for (size_t l = latest.size(); l > 0;) {
        if (from > 0 && sorted_[from - 1] > latest[l - 1])
            sorted_[--to] = sorted_[--from];
        else
            sorted_[--to] = latest[--l];
    }
    sortedCount_ += latest.size();
    recentCount_ = 0;
    recent_.assign(recentCapacity(recentLimit(sortedCount_)), 0);
}

bool CopyOrders::contains(std::string_view Von, std::string_view Nach) const {
    const uint64_t von = hash_(Von);
    const uint64_t nach = hash_(Nach);
    return has(keyOf(von, nach)) || has(keyOf(nach, von));
}

void CopyOrders::add(std::string_view Von, std::string_view Nach) {
    insertRecent(keyOf(hash_(Von), hash_(Nach)));
    ++count_;
    if (recentCount_ >= recentLimit(sortedCount_)) mergeRecent();
}

}  // namespace tandrel
