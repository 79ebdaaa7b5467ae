#include "engine/filestate.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/memorybytes.h"
#include "support/filecopy.h"

namespace tandrel {
namespace {

template <typename T>
void mix(Fnv& h, const T& value) {
    h.add(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

uint64_t fileStamp(EntryType type, int64_t size, const timespec& lastWrite, uint64_t inode) {
    Fnv h;
    mix(h, static_cast<int32_t>(type));
    mix(h, size);
    mix(h, static_cast<int64_t>(lastWrite.tv_sec));
    mix(h, static_cast<int64_t>(lastWrite.tv_nsec));
    mix(h, inode);
    return h.value() | 1;
}

uint64_t fileStamp(const FileInfo& info) {
    return fileStamp(info.type, info.size, info.lastWrite, info.inode);
}

uint64_t fileStamp(const FileInfo& info, bool numbersLast) {
    return fileStamp(info.type, info.size, info.lastWrite, numbersLast ? info.inode : 0);
}

uint64_t entryStamp(const FileInfo& info) {
    return entryStamp(info, true);
}

uint64_t entryStamp(const FileInfo& info, bool numbersLast) {
    if (info.type != EntryType::Folder) return fileStamp(info, numbersLast);
    return fileStamp(EntryType::Folder, 0, timespec{}, numbersLast ? info.inode : 0);
}

int64_t timeResolution(const std::string& folder) {
    struct statfs fs {};
    if (statfs(folder.c_str(), &fs) != 0) return 2 * kSecond;
    switch (static_cast<uint32_t>(fs.f_type)) {
        case 0xEF53:      // ext2, ext3, ext4
        case 0x58465342:  // xfs
        case 0x9123683E:  // btrfs
        case 0x01021994:  // tmpfs
        case 0x794C7630:  // overlay, over one of these
        case 0x6969:      // nfs
        case 0x2FC12FC1:  // zfs
        case 0xF2F52010:  // f2fs
            return 1;
        case 0xFE534D42:  // smb2
        case 0xFF534D42:  // cifs
        case 0x5346544E:  // ntfs
        case 0x7366746E:  // ntfs3
            return 100;
        case 0x2011BAB0:  // exfat
            return 10000000;
        case 0x4d44:  // fat
        default:      // user-space file systems (FAT and exFAT sticks, ssh) and others
            return 2 * kSecond;
    }
}

namespace {

int order(int64_t a, int64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int64_t floorDiv(int64_t value, int64_t step) {
    const int64_t q = value / step;
    return q * step > value ? q - 1 : q;
}

}  // namespace

// Each file system cuts a time down to its step, so two copies of one version agree once both
// are cut down to the coarser step; steps divide a second or are whole seconds.
int compareTimes(const timespec& a, const timespec& b, int64_t resolution) {
    if (resolution >= kSecond) {
        const int64_t seconds = resolution / kSecond;
        return order(floorDiv(a.tv_sec, seconds), floorDiv(b.tv_sec, seconds));
    }
    if (a.tv_sec != b.tv_sec) return order(a.tv_sec, b.tv_sec);
    const int64_t step = std::max<int64_t>(resolution, 1);
    return order(a.tv_nsec / step, b.tv_nsec / step);
}

bool isAfter(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

namespace {

// Reads up to size bytes; fewer only at the end of the file. -1 on an error.
ssize_t readUpTo(int fd, char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

bool sameContents(int first, int second, const StopRequest& stop) {
    static constexpr size_t kPiece = 65536;
    std::string x(kPiece, '\0');
    std::string y(kPiece, '\0');
    for (;;) {
        if (stopAsked(stop)) return false;
        const ssize_t n = readUpTo(first, x.data(), kPiece);
        const ssize_t m = readUpTo(second, y.data(), kPiece);
        if (n < 0 || n != m) return false;
        if (n == 0) return true;
        if (std::memcmp(x.data(), y.data(), static_cast<size_t>(n)) != 0) return false;
    }
}

// The root's entries, leftovers of interrupted copies and the folders a desktop makes on a
// drive by itself ("lost+found" of a newly formatted one, its ".Trash-1000") not counted.
// Nothing below is listed. Only names are read, up to the first that counts.
bool holdsEntries(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    return holdsEntries(FileHandle(fd));
}

bool holdsEntries(FileHandle folder) {
    bool holds = false;
    const int error =
        visitNames(std::move(folder), [&](int dirFd, const char* name, unsigned char type) {
            if (isTransientName(name)) return true;
            const bool desktops = std::strcmp(name, "lost+found") == 0 ||
                                  std::strncmp(name, ".Trash-", 7) == 0 ||
                                  std::strcmp(name, ".Trash") == 0;
            FileInfo info;
            if (desktops && (type == DT_DIR || (type == DT_UNKNOWN &&
                                                statAt(dirFd, name, info) == PathState::Exists &&
                                                info.type == EntryType::Folder)))
                return true;
            holds = true;
            return false;
        });
    return error != 0 || holds;
}

}  // namespace tandrel
