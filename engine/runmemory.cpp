/*
 * Loads, checks and queries what an earlier run wrote down, and names the memory's file and the
 * file systems it mentions. Loading goes from loadRunMemory() through openMemory() to one of two
 * decoders, chosen by the leading bytes. A memory with records loads only its tail and keeps the
 * file open; recordsOf() then fetches one folder's records at a time by the offsets in the tail.
 * The look-ups are binary searches, so their vectors must be in order; seal() sees to that for the
 * hash sets and mounts.
 */
#include "engine/runmemory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "engine/filestate.h"
#include "engine/memorybytes.h"
#include "support/folderpath.h"
#include "support/mounttable.h"

namespace tandrel {
namespace {

bool contains(const std::vector<uint64_t>& sorted, uint64_t hash) {
    return std::binary_search(sorted.begin(), sorted.end(), hash);
}

void sortUnique(std::vector<uint64_t>& hashes) {
    std::sort(hashes.begin(), hashes.end());
    // std::unique drops only neighbours that are equal, so the sort has to come first.
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
}

// Compares the path alone, so find() can search with a record whose stamps are zero.
bool byPath(const FileRecord& a, const FileRecord& b) {
    return a.path < b.path;
}

// The first memories: the times, the counts and the three sets in one piece.
bool decodeFirstForm(std::string_view bytes, RunMemory& m) {
    // Shorter input has no room for both the magic and the 8-byte check sum, and size() - 8 below
    // could wrap around.
    if (bytes.size() < sizeof kMagicFirst + 8 ||
        std::memcmp(bytes.data(), kMagicFirst, sizeof kMagicFirst) != 0)
        return false;
    uint64_t sum = 0;
    std::memcpy(&sum, bytes.data() + bytes.size() - 8, 8);
    const std::string_view body = bytes.substr(0, bytes.size() - 8);
    if (sum != pathHash(body)) return false;
    ByteReader r(body.substr(sizeof kMagicFirst));
    // The reads follow the order of the fields in the file. This form brings no records: m.file
    // stays unset, so recordsOf() returns false for every folder of such a memory.
    return r.getText(m.key) && r.get(m.letzte) && r.getTime(m.start) && r.getTime(m.end) &&
           r.get(m.sourceFiles) && r.get(m.targetFiles) && r.getHashes(m.written) &&
           r.getHashes(m.failed) && r.getHashes(m.open) && r.done();
}

bool getMounts(ByteReader& r, std::vector<RunMemory::Mount>& mounts) {
    std::vector<uint64_t> flat;
    // Mounts are stored flat as folder, file system, folder, file system: four values make two
    // mounts, and an odd number means damage.
    if (!r.getHashes(flat) || flat.size() % 2 != 0) return false;
    mounts.clear();
    for (size_t i = 0; i < flat.size(); i += 2) mounts.push_back({flat[i], flat[i + 1]});
    return true;
}

void sortUnique(std::vector<RunMemory::Mount>& mounts) {
    const auto less = [](const auto& a, const auto& b) { return a.folder < b.folder; };
    // Stable, so that of several entries for one folder the one added first survives std::unique.
    std::stable_sort(mounts.begin(), mounts.end(), less);
    const auto same = [](const auto& a, const auto& b) { return a.folder == b.folder; };
    mounts.erase(std::unique(mounts.begin(), mounts.end(), same), mounts.end());
}

// The part after the records: everything but the records themselves.
bool decodeTail(std::string_view tail, RunMemory& m) {
    ByteReader r(tail);
    uint8_t recorded = 0;
    uint64_t count = 0;
    // The count is checked against the size of the tail before resize(), so a damaged count cannot
    // ask for a huge allocation. With folders of 16 bytes, a tail of 160 bytes admits at most 10.
    if (!r.getText(m.key) || !r.get(m.letzte) || !r.getTime(m.start) || !r.getTime(m.end) ||
        !r.get(m.sourceFiles) || !r.get(m.targetFiles) || !r.getHashes(m.failed) ||
        !r.getHashes(m.open) || !r.get(recorded) || !r.get(m.sourceFs) || !r.get(m.targetFs) ||
        !getMounts(r, m.sourceMounts) || !getMounts(r, m.targetMounts) || !r.get(count) ||
        count > tail.size() / sizeof(RunMemory::Folder))
        return false;
    m.recorded = recorded != 0;
    m.folders.resize(count);
    for (RunMemory::Folder& folder : m.folders)
        if (!r.get(folder.hash) || !r.get(folder.offset)) return false;
    return r.done();
}

// Returns 0 only when all size bytes were read, otherwise an errno value. Short reads go on where
// they stopped; a file that ends too early gives EILSEQ, the same as damaged content. pread()
// leaves the file position alone, so copies of a memory can share one descriptor.
int readAt(int fd, void* data, size_t size, uint64_t offset) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = pread(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EILSEQ;
        bytes += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return 0;
}

// The memory with records: its check sum is taken over the whole file in pieces, then only
// the part after the records is read.
int loadRecordedForm(FileHandle file, uint64_t size, RunMemory& m) {
    const int fd = file.fd();
    if (size < sizeof kMagic + 16) return EILSEQ;
    uint64_t trailer[2] = {0, 0};  // where the tail starts, the check sum
    if (const int error = readAt(fd, trailer, sizeof trailer, size - 16); error != 0) return error;
    Fnv sum;
    char piece[65536];
    // The sum covers all but its own last 8 bytes, so the tail's start is protected too. A file of
    // 100000 bytes is read as 65536 and then 34456 bytes.
    for (uint64_t at = 0; at < size - 8;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof piece, size - 8 - at));
        if (const int error = readAt(fd, piece, n, at); error != 0) return error;
        if (at == 0 && std::memcmp(piece, kMagic, sizeof kMagic) != 0) return EILSEQ;
        sum.add(piece, n);
        at += n;
    }
    // The tail must start after the magic and no later than the trailer, or the subtraction below
    // would wrap. With size 1000 and start 900 the tail has 84 bytes.
    if (sum.value() != trailer[1] || trailer[0] < sizeof kMagic || trailer[0] > size - 16)
        return EILSEQ;
    std::string tail(size - 16 - trailer[0], '\0');
    if (const int error = readAt(fd, tail.data(), tail.size(), trailer[0]); error != 0)
        return error;
    if (!decodeTail(tail, m)) return EILSEQ;
    m.recordsEnd = trailer[0];
    // Handed over only once everything has been checked. The descriptor must outlive loading,
    // because recordsOf() reads from it later.
    m.file = std::make_shared<FileHandle>(std::move(file));
    return 0;
}

int openMemory(const std::string& path, FileHandle& file, uint64_t& size) {
    struct stat st {};
    // A path that runs through something other than a folder holds no memory either, so it counts
    // as missing, not as unreadable.
    if (stat(path.c_str(), &st) != 0) return errno == ENOTDIR ? ENOENT : errno;
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    // The path may have changed since stat(): O_NONBLOCK keeps a FIFO from blocking the open, and
    // fstat() then judges the file really opened, whose size is the one used.
    file = FileHandle(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) return errno;
    if (fstat(file.fd(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    size = static_cast<uint64_t>(st.st_size);
    return 0;
}

int loadEitherForm(const std::string& path, RunMemory& m) {
    FileHandle file;
    uint64_t size = 0;
    if (const int error = openMemory(path, file, size); error != 0) return error;
    char magic[sizeof kMagic] = {};
    if (size >= sizeof magic) {
        if (const int error = readAt(file.fd(), magic, sizeof magic, 0); error != 0) return error;
    }
    // Whatever does not begin with kMagic is tried as the first form, which makes its own checks.
    if (std::memcmp(magic, kMagic, sizeof kMagic) == 0)
        return loadRecordedForm(std::move(file), size, m);
    std::string bytes;
    if (const int error = readRegularFile(path, bytes); error != 0) return error;
    return decodeFirstForm(bytes, m) ? 0 : EILSEQ;
}

std::string hex(uint64_t value) {
    // Sixteen digits and the terminating zero. Leading zeros are kept, so 255 becomes
    // 00000000000000ff and the names have one length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

// These values are stored in the memories and also form their file names; with another hash
// function, saved memories would no longer be found.
uint64_t pathHash(std::string_view relative) {
    Fnv h;
    h.add(relative.data(), relative.size());
    return h.value();
}

void FolderRecords::assign(std::vector<FileRecord> records) {
    records_ = std::move(records);
    std::sort(records_.begin(), records_.end(), byPath);
}

const FileRecord* FolderRecords::find(uint64_t path) const {
    const auto it =
        std::lower_bound(records_.begin(), records_.end(), FileRecord{path, 0, 0}, byPath);
    // lower_bound() may stop at the next larger path, hence the comparison. The pointer leads into
    // records_ and is good only until the next assign().
    return it != records_.end() && it->path == path ? &*it : nullptr;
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

// Returns 0 when the folder was no mount point, and also when its file system could not be
// identified at that time; mountProblem() then has nothing to compare.
uint64_t RunMemory::mountedAt(bool source, uint64_t folder) const {
    const std::vector<Mount>& mounts = source ? sourceMounts : targetMounts;
    const auto it =
        std::lower_bound(mounts.begin(), mounts.end(), Mount{folder, 0},
                         [](const Mount& a, const Mount& b) { return a.folder < b.folder; });
    return it != mounts.end() && it->folder == folder ? it->fs : 0;
}

// Needs folders ordered by hash. seal() does not sort them, so they must be in order already when
// they are written.
const RunMemory::Folder* RunMemory::folderAt(uint64_t folder) const {
    const auto it =
        std::lower_bound(folders.begin(), folders.end(), Folder{folder, 0},
                         [](const Folder& a, const Folder& b) { return a.hash < b.hash; });
    return it != folders.end() && it->hash == folder ? &*it : nullptr;
}

bool RunMemory::walked(uint64_t folder) const {
    return folderAt(folder) != nullptr;
}

bool RunMemory::recordsOf(uint64_t folder, FolderRecords& records) const {
    // Emptied first, so a failure leaves no records of another folder behind. False means nothing
    // is known, which changedBelow() takes as changed; true with no records is a walked folder
    // without files.
    records.assign({});
    const Folder* it = folderAt(folder);
    if (!it || !file) return false;
    uint64_t head[2] = {0, 0};  // the folder, its number of records
    // Each block repeats its folder's hash, which exposes an offset that leads to the wrong place.
    if (readAt(file->fd(), head, sizeof head, it->offset) != 0 || head[0] != folder) return false;
    const uint64_t start = it->offset + sizeof head;
    // Dividing the space left avoids an overflow that multiplying a damaged count could cause. At
    // 24 bytes a record, 2400 bytes before recordsEnd allow 100 records.
    if (start > recordsEnd || head[1] > (recordsEnd - start) / sizeof(FileRecord)) return false;
    std::vector<FileRecord> read(head[1]);
    if (!read.empty() &&
        readAt(file->fd(), read.data(), read.size() * sizeof(FileRecord), start) != 0)
        return false;
    records.assign(std::move(read));
    return true;
}

// To be called after the last addition and before look-ups or saving, since additions leave the
// vectors unsorted and with duplicates.
void RunMemory::seal() {
    sortUnique(written);
    sortUnique(failed);
    sortUnique(open);
    sortUnique(sourceMounts);
    sortUnique(targetMounts);
}

// The folders in their normal form: "t/", "//t" and "/./t" are one pair with "/t", and its
// memory must not be lost when the job file spells them anew.
std::string runMemoryKey(const std::string& jobFile, const std::string& source,
                         const std::string& target, int32_t art) {
    // The kind of run is part of the key, so the same two folders run with another art have a
    // memory of their own.
    return jobFile + '\n' + normalFolder(source) + '\n' + normalFolder(target) + '\n' +
           std::to_string(art);
}

std::string runMemoryFile(const std::string& programFolder, const std::string& key) {
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "Laeufe/" + hex(pathHash(key)) + ".lauf";
}

std::string runLockFile(const std::string& memoryFile) {
    return memoryFile + ".lock";
}

MemoryLoad loadRunMemory(const std::string& path, const std::string& key, RunMemory& memory,
                         int& error) {
    // Read into a local, so the caller's memory stays untouched unless the result is Loaded. The
    // key is compared because the file name holds only its hash, which two keys could share.
    RunMemory read;
    error = loadEitherForm(path, read);
    if (error == ENOENT) return MemoryLoad::Missing;
    if (error != 0) return MemoryLoad::Unreadable;
    if (read.key != key) return MemoryLoad::OtherPair;
    memory = std::move(read);
    return MemoryLoad::Loaded;
}

// No addFolder() comes between open and finish, so this call adds no file records.
int saveRunMemory(const std::string& path, const RunMemory& memory) {
    RunMemoryWriter writer;
    if (const int error = writer.open(path); error != 0) return error;
    return writer.finish(memory);
}

namespace {

// What a FUSE daemon names its mount by: a device ("/dev/sdb1"), a remote folder
// ("user@host:/folder"), an image. A bare program name ("fusefat") names no drive, except for
// smbnetfs, whose folders are the network's hosts and shares themselves.
bool namesItsDrive(const MountEntry& m) {
    if (m.fstype == "fuse.smbnetfs") return true;
    // "fuse.sshfs" gives "sshfs". Without a dot, npos + 1 wraps to 0 and the type stays whole, as
    // with "fuseblk".
    const std::string program = m.fstype.substr(m.fstype.find('.') + 1);
    return !m.source.empty() && m.source != "none" && m.source != program && m.source != m.fstype &&
           m.source.find_first_of("/:") != std::string::npos;
}

}  // namespace

// A file system that names itself (its UUID, for most disks) keeps its name across mounts; a
// FUSE mount is named by what it mounts, the same again when that is mounted again. Others
// are told apart by their device number, which a new mount changes: a drive mounted again
// then counts as another until a run has recorded it.
uint64_t fileSystemId(const std::string& folder) {
    struct statfs fs {};
    struct stat st {};
    if (statfs(folder.c_str(), &fs) != 0 || stat(folder.c_str(), &st) != 0) return 0;
    int named[2] = {0, 0};
    std::memcpy(named, &fs.f_fsid, sizeof named);
    Fnv h;
    // Widened to a fixed 64 bits, as the width of f_type differs between platforms. Hashing it
    // first keeps equal ids of different file system types apart.
    const int64_t type = fs.f_type;
    h.add(reinterpret_cast<const char*>(&type), sizeof type);
    MountEntry mount;
    if (named[0] != 0 || named[1] != 0) {
        h.add(reinterpret_cast<const char*>(named), sizeof named);
    } else if (type == kFuseType && mountOf(folder, mount) && namesItsDrive(mount)) {
        // The size + 1 takes in each string's terminating zero as a separator; without it "ab",
        // "c" and "a", "bc" would hash alike.
        for (const std::string* part : {&mount.fstype, &mount.source, &mount.root})
            h.add(part->data(), part->size() + 1);
    } else {
        h.add(reinterpret_cast<const char*>(&st.st_dev), sizeof st.st_dev);
    }
    return h.value() | 1;  // never 0, which means unknown
}

}  // namespace tandrel
