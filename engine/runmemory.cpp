#include "engine/runmemory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "support/fileio.h"

namespace tandrel {
namespace {

constexpr char kMagic[8] = {'T', 'D', 'L', 'A', 'U', 'F', '0', '1'};

bool contains(const std::vector<uint64_t>& sorted, uint64_t hash) {
    return std::binary_search(sorted.begin(), sorted.end(), hash);
}

void sortUnique(std::vector<uint64_t>& hashes) {
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
}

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

// Writes the memory as bytes: a header, the key, the times, the counts, the three sets and a
// check sum over all of it, so a file cut short or changed is never taken for a memory. The
// sets go out in pieces: a memory of a million paths written from one buffer would need
// twice its size for a moment.
class Writer {
public:
    explicit Writer(int fd) : fd_(fd) {}
    template <typename T>
    void put(const T& value) {
        append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void putText(const std::string& text) {
        put<uint32_t>(static_cast<uint32_t>(text.size()));
        append(text.data(), text.size());
    }
    void putHashes(const std::vector<uint64_t>& hashes) {
        put<uint64_t>(hashes.size());
        append(reinterpret_cast<const char*>(hashes.data()), hashes.size() * 8);
    }
    // Writes the check sum after everything put so far; 0 or the errno of the first failure.
    int finish() {
        const uint64_t sum = sum_.value();
        buffer_.append(reinterpret_cast<const char*>(&sum), sizeof sum);
        flush();
        return error_;
    }

private:
    static constexpr size_t kPiece = 1 << 16;
    void append(const char* data, size_t size) {
        sum_.add(data, size);
        while (size > 0) {
            const size_t n = std::min(size, kPiece - buffer_.size());
            buffer_.append(data, n);
            data += n;
            size -= n;
            if (buffer_.size() == kPiece) flush();
        }
    }
    void flush() {
        if (error_ == 0) error_ = writeAll(fd_, buffer_.data(), buffer_.size());
        buffer_.clear();
    }

    const int fd_;
    std::string buffer_;
    Fnv sum_;
    int error_ = 0;
};

int encode(const RunMemory& m, int fd) {
    Writer w(fd);
    w.put(kMagic);
    w.putText(m.key);
    w.put(m.letzte);
    w.put<int64_t>(m.start.tv_sec);
    w.put<int64_t>(m.start.tv_nsec);
    w.put<int64_t>(m.end.tv_sec);
    w.put<int64_t>(m.end.tv_nsec);
    w.put(m.sourceFiles);
    w.put(m.targetFiles);
    w.putHashes(m.written);
    w.putHashes(m.failed);
    w.putHashes(m.open);
    return w.finish();
}

class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}
    template <typename T>
    bool get(T& value) {
        if (rest_.size() < sizeof value) return false;
        std::memcpy(&value, rest_.data(), sizeof value);
        rest_.remove_prefix(sizeof value);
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

bool decode(std::string_view bytes, RunMemory& m) {
    if (bytes.size() < sizeof kMagic + 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return false;
    uint64_t sum = 0;
    std::memcpy(&sum, bytes.data() + bytes.size() - 8, 8);
    const std::string_view body = bytes.substr(0, bytes.size() - 8);
    if (sum != pathHash(body)) return false;
    Reader r(body.substr(sizeof kMagic));
    int64_t startSec = 0, startNsec = 0, endSec = 0, endNsec = 0;
    if (!r.getText(m.key) || !r.get(m.letzte) || !r.get(startSec) || !r.get(startNsec) ||
        !r.get(endSec) || !r.get(endNsec) || !r.get(m.sourceFiles) || !r.get(m.targetFiles) ||
        !r.getHashes(m.written) || !r.getHashes(m.failed) || !r.getHashes(m.open))
        return false;
    m.start = timespec{static_cast<time_t>(startSec), static_cast<long>(startNsec)};
    m.end = timespec{static_cast<time_t>(endSec), static_cast<long>(endNsec)};
    return r.done();
}

std::string hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

int createFolderOf(const std::string& path) {
    const std::string folder = path.substr(0, path.rfind('/'));
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

}  // namespace

uint64_t pathHash(std::string_view relative) {
    Fnv h;
    h.add(relative.data(), relative.size());
    return h.value();
}

bool RunMemory::wrote(uint64_t hash) const {
    return contains(written, hash);
}

bool RunMemory::failedAt(uint64_t hash) const {
    return contains(failed, hash);
}

bool RunMemory::leftOpen(uint64_t hash) const {
    return contains(open, hash);
}

void RunMemory::seal() {
    sortUnique(written);
    sortUnique(failed);
    sortUnique(open);
}

std::string runMemoryKey(const std::string& jobFile, const std::string& source,
                         const std::string& target, int32_t art) {
    return jobFile + '\n' + source + '\n' + target + '\n' + std::to_string(art);
}

std::string runMemoryFile(const std::string& programFolder, const std::string& key) {
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "Laeufe/" + hex(pathHash(key)) + ".lauf";
}

MemoryLoad loadRunMemory(const std::string& path, const std::string& key, RunMemory& memory,
                         int& error) {
    std::string bytes;
    error = readRegularFile(path, bytes);
    if (error == ENOENT) return MemoryLoad::Missing;
    if (error != 0) return MemoryLoad::Unreadable;
    RunMemory read;
    if (!decode(bytes, read)) {
        error = EILSEQ;
        return MemoryLoad::Unreadable;
    }
    if (read.key != key) return MemoryLoad::OtherPair;
    memory = std::move(read);
    return MemoryLoad::Loaded;
}

int saveRunMemory(const std::string& path, const RunMemory& memory) {
    if (const int error = createFolderOf(path); error != 0) return error;
    std::random_device random;
    const std::string temp = path + "." + hex((uint64_t{random()} << 32) | random()) + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    FileHandle file(fd);
    // Not synced: a memory lost or cut short by a crash fails its check sum, and a run without
    // a memory only deletes nothing.
    int error = encode(memory, fd);
    if (error == 0) error = file.close();
    if (error == 0 && rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) unlink(temp.c_str());
    return error;
}

}  // namespace tandrel
