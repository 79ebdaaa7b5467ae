#include "support/filecopy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace tandrel {
namespace {

constexpr size_t kBufferSize = 61440;
const std::string kTempPrefix = ".~tandrel-";
const std::string kTempSuffix = ".tmp";
constexpr size_t kTempIdLength = 16;
// A stop request is asked before each piece of this size: a kernel copy call runs to its end
// without asking, and on a slow drive one call for a whole step of a large file takes seconds.
// Pieces end on whole MiB, where a piece costs the kernel no more than one call for all.
constexpr int64_t kStopPiece = 1 << 20;

// An SMB server lets go of a file some milliseconds after the client's close() returned, and
// until then refuses to remove or rename it (EBUSY). Once it has, the file's last write time
// is settled too: the server sets it at the close.
template <typename Call>
int onceLetGo(Call call) {
    constexpr int kTries = 100;
    int error = call();
    for (int tried = 1; error == EBUSY && tried < kTries; ++tried) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        error = call();
    }
    return error;
}

int unlinkLetGo(int folder, const char* name) {
    return onceLetGo([&] { return unlinkat(folder, name, 0) == 0 ? 0 : errno; });
}

int renameLetGo(int folder, const char* from, const char* to, unsigned int flags) {
    return onceLetGo([&] { return renameat2(folder, from, folder, to, flags) == 0 ? 0 : errno; });
}

int copyWithBuffer(int from, int to, int64_t& offset, int64_t end, const StopRequest& stop) {
    std::vector<char> buffer(kBufferSize);
    while (offset < end) {
        if (stopAsked(stop)) return ECANCELED;
        const size_t want = static_cast<size_t>(std::min<int64_t>(end - offset, kBufferSize));
        const ssize_t got = pread(from, buffer.data(), want, offset);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) break;  // the source got shorter while it was copied
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = pwrite(to, buffer.data() + done, got - done, offset + done);
            if (put < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (put == 0) return EIO;
            done += put;
        }
        offset += got;
    }
    return 0;
}

bool kernelCannotCopy(int error) {
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP ||
           error == EBADF;
}

int copyRange(int from, int to, int64_t& offset, int64_t end, const StopRequest& stop) {
    while (offset < end) {
        if (stopAsked(stop)) return ECANCELED;
        const int64_t until = stop ? std::min(end, (offset / kStopPiece + 1) * kStopPiece) : end;
        loff_t in = offset;
        loff_t out = offset;
        const ssize_t n =
            copy_file_range(from, &in, to, &out, static_cast<size_t>(until - offset), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (kernelCannotCopy(errno)) return copyWithBuffer(from, to, offset, end, stop);
            return errno;
        }
        if (n == 0) break;
        offset += n;
    }
    return 0;
}

// Answers of a file system that cannot give an unnamed file a name.
// Local disk file systems report write errors at fsync only, never at close: on them a copy
// may take its name before it is closed. Network and user-space file systems report at close.
bool closeReportsNothing(int fd) {
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53:      // ext2, ext3, ext4
        case 0x58465342:  // xfs
        case 0x9123683E:  // btrfs
        case 0x01021994:  // tmpfs
        case 0xF2F52010:  // f2fs
            return true;
        default:
            return false;
    }
}

bool cannotLink(int error) {
    return error == EINVAL || error == EOPNOTSUPP || error == EPERM || error == ENOENT ||
           error == EMLINK;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string lastName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string tempName() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    char id[17];
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(random()));
    return kTempPrefix + id + kTempSuffix;
}

bool isLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

int copyBytes(int from, int to, int64_t& offset, int64_t count, int64_t size, bool sparse,
              const StopRequest& stop) {
    if (!sparse)
        return copyRange(from, to, offset, count < 0 ? size : std::min(size, offset + count), stop);
    struct stat st {};
    if (fstat(from, &st) != 0) return errno;
    const int64_t end = count < 0 ? st.st_size : std::min<int64_t>(st.st_size, offset + count);
    while (offset < end) {
        off_t data = lseek(from, offset, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break;  // only a hole is left
            if (errno != EINVAL) return errno;
            data = offset;  // no hole support: all of it is data
        }
        if (data >= end) break;
        off_t hole = lseek(from, data, SEEK_HOLE);
        if (hole < 0) hole = end;
        offset = data;
        const int error = copyRange(from, to, offset, std::min<int64_t>(hole, end), stop);
        if (error != 0) return error;
        if (offset < std::min<int64_t>(hole, end)) return 0;  // the source got shorter
    }
    offset = std::max(offset, end);
    return 0;
}

bool isCopyTempName(std::string_view name) {
    if (name.size() != kTempPrefix.size() + kTempIdLength + kTempSuffix.size()) return false;
    if (name.compare(0, kTempPrefix.size(), kTempPrefix) != 0) return false;
    if (name.compare(name.size() - kTempSuffix.size(), kTempSuffix.size(), kTempSuffix) != 0)
        return false;
    const std::string_view id = name.substr(kTempPrefix.size(), kTempIdLength);
    for (const char c : id)
        if (!isLowerHex(c)) return false;
    return true;
}

// Linux's client names it by the file's number and a counter: 16 and 8 hexadecimal digits.
bool isNfsPlaceholderName(std::string_view name) {
    constexpr std::string_view kPrefix = ".nfs";
    if (name.size() != kPrefix.size() + 24 || name.compare(0, kPrefix.size(), kPrefix) != 0)
        return false;
    for (const char c : name.substr(kPrefix.size()))
        if (!isLowerHex(c)) return false;
    return true;
}

// Closed first: an SMB server keeps a file that is open from being removed.
CopyTarget::~CopyTarget() {
    if (tempName_.empty()) return;
    file_.close();
    unlinkLetGo(folder_.fd(), tempName_.c_str());
}

int CopyTarget::create(int folder, const std::string& destination, mode_t mode) {
    folder_ = FileHandle(fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!folder_.isOpen()) return errno;
    folderPath_ = folderOf(destination);
    name_ = lastName(destination);
    // Readable as well, so that it can still be copied to a named file where it cannot be linked.
    const int fd = openat(folder_.fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0) {
        file_ = FileHandle(fd);
        unnamed_ = true;
        return 0;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    return createNamed(mode);
}

int CopyTarget::createNamed(mode_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = tempName();
        const int named = openat(folder_.fd(), name.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (named < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        file_ = FileHandle(named);
        tempName_ = name;
        // Held while the copy runs, so a folder removal can tell a live copy from a leftover.
        flock(named, LOCK_EX | LOCK_NB);
        return 0;
    }
    return EEXIST;
}

// Links the unnamed file under name; without the right to link by descriptor, through /proc.
int CopyTarget::linkUnnamed(const std::string& name) {
    if (linkat(file_.fd(), "", folder_.fd(), name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return errno;
    const std::string self = "/proc/self/fd/" + std::to_string(file_.fd());
    return linkat(AT_FDCWD, self.c_str(), folder_.fd(), name.c_str(), AT_SYMLINK_FOLLOW) == 0
               ? 0
               : errno;
}

// The unnamed file's content, rights and time in a named file beside the destination.
int CopyTarget::copyToNamed() {
    struct stat st {};
    if (fstat(file_.fd(), &st) != 0) return errno;
    FileHandle unnamed = std::move(file_);
    unnamed_ = false;
    int error = createNamed(st.st_mode & 07777);
    if (error != 0) return error;
    int64_t offset = 0;
    error = copyBytes(unnamed.fd(), file_.fd(), offset, -1, st.st_size,
                      st.st_blocks * 512 < st.st_size);
    if (error == 0 && ftruncate(file_.fd(), st.st_size) != 0) error = errno;
    if (error == 0 && fchmod(file_.fd(), st.st_mode & 07777) != 0) error = errno;
    const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    if (error == 0 && futimens(file_.fd(), times) != 0) error = errno;
    return error;
}

// Gives the unnamed file a temporary name; where the file system cannot link it, its content
// goes into a named file.
int CopyTarget::nameUnnamed() {
    // Held from before it has a name until it is closed, so that a folder removal takes the
    // named file for a live copy.
    flock(file_.fd(), LOCK_EX | LOCK_NB);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = tempName();
        const int error = linkUnnamed(name);
        if (error == 0) {
            tempName_ = name;
            return 0;
        }
        if (cannotLink(error)) return copyToNamed();
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

bool CloseReports::closeReportsNothing(const std::string& folder, int fd) {
    if (folder == folder_ && !folder_.empty()) return answer_;
    answer_ = tandrel::closeReportsNothing(fd);
    folder_ = folder;
    return answer_;
}

int CopyTarget::place(bool onlyNew) {
    const bool localDisk =
        unnamed_ && (reports_ ? reports_->closeReportsNothing(folderPath_, file_.fd())
                              : closeReportsNothing(file_.fd()));
    const int linked = localDisk ? linkUnnamed(name_) : ENOTSUP;
    if (linked == 0) {
        // A new destination at once, as the close cannot fail there; should it all the same,
        // the name goes again.
        if (const int closed = file_.close(); closed != 0) {
            unlinkat(folder_.fd(), name_.c_str(), 0);
            return closed;
        }
        return 0;
    }
    struct stat st {};
    if (onlyNew &&
        (linked == EEXIST || fstatat(folder_.fd(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0))
        return EEXIST;
    if (unnamed_) {
        const int error = nameUnnamed();
        if (error != 0) return error;
    }
    const int closed = file_.close();
    if (closed != 0) return closed;
    const int flags = onlyNew ? RENAME_NOREPLACE : 0;
    int error = renameLetGo(folder_.fd(), tempName_.c_str(), name_.c_str(), flags);
    // No such rename there: the look above is all the check there is.
    if (onlyNew && (error == EINVAL || error == ENOSYS))
        error = renameLetGo(folder_.fd(), tempName_.c_str(), name_.c_str(), 0);
    if (error != 0) return error;
    tempName_.clear();
    placedByRename_ = true;
    // With the access time given too: some user-space file systems ignore a time that comes
    // without it (fusefat).
    timespec times[2] = {{0, 0}, lastWrite_};
    clock_gettime(CLOCK_REALTIME, &times[0]);
    lastWriteLost_ =
        keepsLastWrite_ && utimensat(folder_.fd(), name_.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0;
    return 0;
}

int createLinkTemp(int folder, const std::string& target, std::string& tempName) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = tandrel::tempName();
        if (symlinkat(target.c_str(), folder, tempName.c_str()) == 0) return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int removeStaleCopyTemp(int folder, const char* name) {
    const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ELOOP) return errno;
        return unlinkat(folder, name, 0) == 0 ? 0 : errno;  // a link copy never stays half done
    }
    FileHandle file(fd);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return errno;
    file.close();  // as an SMB server removes no open file; no copy takes up a leftover again
    return unlinkLetGo(folder, name);
}

int readLink(const std::string& path, std::string& target) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return errno;
        if (static_cast<size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<size_t>(n));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

mode_t creationMask() {
    static const mode_t mask = [] {
        FILE* status = std::fopen("/proc/self/status", "r");
        if (!status) return mode_t{0777};
        char line[256];
        unsigned value = 0777;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &value) == 1) break;
        std::fclose(status);
        return static_cast<mode_t>(value & 0777);
    }();
    return mask;
}

void ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace tandrel
