/*
 * Writes a pair's memory to a temporary file beside its final place, which it takes by rename only
 * once complete. open creates that file, addFolder appends each folder's records and notes where
 * they begin, and finish adds the run's own data, a sorted folder index, the start of that data
 * and the check sum. State, which the three share, exists from a successful open until finish or
 * discard. The first write error is kept there and comes back from finish.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <random>

#include "engine/memorybytes.h"
#include "engine/runmemory.h"

namespace tandrel {
namespace {

int createFolderOf(const std::string& path) {
    const std::string folder = path.substr(0, path.rfind('/'));
    // Makes the last folder level only, so its parent must exist; a folder already there counts as
    // success.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

std::string tempNameBeside(const std::string& path) {
    std::random_device random;
    char suffix[24];
    // Takes 21 characters and the closing zero, within the 24 of suffix.
    std::snprintf(suffix, sizeof suffix, ".%08x%08x.tmp", random(), random());
    return path + suffix;
}

// Whether name is one that tempNameBeside gave path's file: "<file>.<16 hex digits>.tmp".
bool isTempOf(const std::string& name, const std::string& file) {
    constexpr size_t kDigits = 16;
    const std::string tail = ".tmp";
    if (name.size() != file.size() + 1 + kDigits + tail.size()) return false;
    if (name.compare(0, file.size(), file) != 0 || name[file.size()] != '.') return false;
    if (name.compare(name.size() - tail.size(), tail.size(), tail) != 0) return false;
    // The length check above leaves exactly 16 characters between the dot and ".tmp".
    return std::all_of(name.begin() + file.size() + 1, name.end() - tail.size(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// What a run killed while writing this memory left: only the run that holds the pair's lock
// writes it, so every such file beside it is a leftover.
void removeUnfinishedBeside(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    const std::string folder = path.substr(0, slash);
    const std::string file = path.substr(slash + 1);
    std::vector<FileInfo> entries;
    // Leftovers that can't be listed or deleted stay, without stopping the new memory.
    if (listFolder(folder, entries, false) != 0) return;
    for (const FileInfo& e : entries)
        if (e.type == EntryType::File && isTempOf(e.name, file))
            ::unlink((folder + "/" + e.name).c_str());
}

}  // namespace

// Bytes go out in pieces of 64 KiB, the check sum taken on the way.
struct RunMemoryWriter::State {
    std::string path;
    std::string temp;
    FileHandle file;
    std::string buffer;
    Fnv sum;
    // Includes bytes still in the buffer, so it is the file offset of the next byte.
    uint64_t written = 0;  // bytes put so far
    int error = 0;
    std::vector<RunMemory::Folder> folders;

    static constexpr size_t kPiece = 1 << 16;

    template <typename T>
    void put(const T& value) {
        // Goes out in the machine's own byte order, as ByteReader takes it back with memcpy.
        append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void putTime(const timespec& time) {
        put<int64_t>(time.tv_sec);
        put<int64_t>(time.tv_nsec);
    }
    void putText(const std::string& text) {
        put<uint32_t>(static_cast<uint32_t>(text.size()));
        append(text.data(), text.size());
    }
    void putHashes(const std::vector<uint64_t>& hashes) {
        put<uint64_t>(hashes.size());
        append(reinterpret_cast<const char*>(hashes.data()), hashes.size() * 8);
    }
    void putMounts(const std::vector<RunMemory::Mount>& mounts) {
        // Counts values, not mounts: three mounts are announced as 6.
        put<uint64_t>(mounts.size() * 2);
        for (const RunMemory::Mount& mount : mounts) {
            put(mount.folder);
            put(mount.fs);
        }
    }
    void append(const char* data, size_t size) {
        sum.add(data, size);
        written += size;
        while (size > 0) {
            // With 65,530 bytes buffered and 10 to add, 6 fill the piece and are flushed, then 4
            // start the next.
            const size_t n = std::min(size, kPiece - buffer.size());
            buffer.append(data, n);
            data += n;
            size -= n;
            if (buffer.size() == kPiece) flush();
        }
    }
    void flush() {
        // After a first error nothing more is written, but the buffer is still emptied, or the
        // loop in append would never end.
        if (error == 0) error = writeAll(file.fd(), buffer.data(), buffer.size());
        buffer.clear();
    }
};

RunMemoryWriter::RunMemoryWriter() = default;

RunMemoryWriter::~RunMemoryWriter() {
    discard();
}

int RunMemoryWriter::open(const std::string& path) {
    discard();
    if (const int error = createFolderOf(path); error != 0) return error;
    // Has to run before the new temporary file is made, since that name would match too.
    removeUnfinishedBeside(path);
    auto state = std::make_unique<State>();
    state->path = path;
    state->temp = tempNameBeside(path);
    state->file = FileHandle(
        ::open(state->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!state->file.isOpen()) return errno;
    // Passes through append so that the sum and the offsets cover it: the first folder lies at
    // offset 8.
    state->append(kMagic, sizeof kMagic);
    state_ = std::move(state);
    return 0;
}

bool RunMemoryWriter::isOpen() const {
    return state_ != nullptr;
}

void RunMemoryWriter::addFolder(uint64_t folder, std::vector<FileRecord>& records) {
    if (!state_) return;
    State& s = *state_;
    // Taken before anything is put, so the offset points at the folder's hash, which its record
    // count and records follow.
    s.folders.push_back({folder, s.written});
    s.put(folder);
    s.put<uint64_t>(records.size());
    s.append(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(FileRecord));
}

int RunMemoryWriter::finish(const RunMemory& m) {
    // Also the answer to a second finish, as the first one drops the state.
    if (!state_) return EBADF;
    State& s = *state_;
    // Written just before the sum, so the file's last 16 bytes hold this offset and the sum.
    const uint64_t tail = s.written;
    s.putText(m.key);
    s.put(m.letzte);
    s.putTime(m.start);
    s.putTime(m.end);
    s.put(m.sourceFiles);
    s.put(m.targetFiles);
    s.putHashes(m.failed);
    s.putHashes(m.open);
    s.put<uint8_t>(m.recorded ? 1 : 0);
    s.put(m.sourceFs);
    s.put(m.targetFs);
    s.putMounts(m.sourceMounts);
    s.putMounts(m.targetMounts);
    // A folder walked twice (a root inside the other) keeps its first place.
    std::stable_sort(s.folders.begin(), s.folders.end(),
                     [](const auto& a, const auto& b) { return a.hash < b.hash; });
    // Offsets 8 and 900 for hash 7 and 500 for hash 3 become 3 at 500, 7 at 8; the later records
    // stay in the file, unindexed.
    s.folders.erase(std::unique(s.folders.begin(), s.folders.end(),
                                [](const auto& a, const auto& b) { return a.hash == b.hash; }),
                    s.folders.end());
    s.put<uint64_t>(s.folders.size());
    for (const RunMemory::Folder& folder : s.folders) {
        s.put(folder.hash);
        s.put(folder.offset);
    }
    s.put(tail);
    const uint64_t sum = s.sum.value();
    // Bypasses append, because the sum can't cover itself.
    s.buffer.append(reinterpret_cast<const char*>(&sum), sizeof sum);
    s.flush();
    // Not synced: a memory lost or cut short by a crash fails its check sum, and a run without
    // a memory only deletes nothing.
    int error = s.error;
    // Closed before the rename, so that an error reported only on closing still keeps the old
    // memory in place.
    if (error == 0) error = s.file.close();
    if (error == 0 && rename(s.temp.c_str(), s.path.c_str()) != 0) error = errno;
    // An empty name tells discard that there is no temporary file left to delete.
    if (error == 0) s.temp.clear();
    discard();
    return error;
}

void RunMemoryWriter::discard() {
    if (!state_) return;
    if (!state_->temp.empty()) unlink(state_->temp.c_str());
    state_.reset();
}

}  // namespace tandrel
