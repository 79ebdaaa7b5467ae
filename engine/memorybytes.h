#pragma once

#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

// The two forms of a pair's memory file: the first kept sets of paths only, the second also
// the records of the files in step.
inline constexpr char kMagicFirst[8] = {'T', 'D', 'L', 'A', 'U', 'F', '0', '1'};
inline constexpr char kMagic[8] = {'T', 'D', 'L', 'A', 'U', 'F', '0', '2'};

// FNV-1a with a final mix, so that paths alike but for their last letters spread well; fed in
// pieces, as the memory's check sum is.
class Fnv {
public:
    void add(const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            h_ ^= static_cast<unsigned char>(data[i]);
            h_ *= 0x100000001b3ULL;
        }
    }
    uint64_t value() const {
        uint64_t h = h_;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return h;
    }

private:
    uint64_t h_ = 0xcbf29ce484222325ULL;
};

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : rest_(bytes) {}
    template <typename T>
    bool get(T& value) {
        if (rest_.size() < sizeof value) return false;
        std::memcpy(&value, rest_.data(), sizeof value);
        rest_.remove_prefix(sizeof value);
        return true;
    }
    bool getTime(timespec& time) {
        int64_t seconds = 0;
        int64_t nanoseconds = 0;
        if (!get(seconds) || !get(nanoseconds)) return false;
        time = timespec{static_cast<time_t>(seconds), static_cast<long>(nanoseconds)};
        return true;
    }
    bool getText(std::string& text) {
        uint32_t size = 0;
        if (!get(size) || rest_.size() < size) return false;
        text.assign(rest_.data(), size);
        rest_.remove_prefix(size);
        return true;
    }
    bool getHashes(std::vector<uint64_t>& hashes) {
        uint64_t count = 0;
        if (!get(count) || rest_.size() / 8 < count) return false;
        hashes.resize(count);
        // An empty set has no storage to copy into, and memcpy must not be handed none.
        if (count > 0) std::memcpy(hashes.data(), rest_.data(), count * 8);
        rest_.remove_prefix(count * 8);
        return true;
    }
    bool done() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

}  // namespace tandrel
