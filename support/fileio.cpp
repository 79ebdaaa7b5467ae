/*
 * Wraps the Linux file calls behind functions that mostly return 0 or the errno value of the step
 * that failed. Listing runs as a chain of callbacks: visitNames reads the raw names, describing
 * turns each into a FileInfo through statx, and collecting gathers those into a vector. Path
 * versions of many calls pass AT_FDCWD to a version working relative to an open folder, so both
 * share one implementation. FileHandle owns the descriptors, and a lock taken with one lasts until
 * that handle is closed.
 */
#include "support/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace tandrel {
namespace {

EntryType typeOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryType::File;
    if (S_ISDIR(mode)) return EntryType::Folder;
    if (S_ISLNK(mode)) return EntryType::Link;
    return EntryType::Other;
}

timespec toTimespec(const statx_timestamp& t) {
    timespec ts{};
    ts.tv_sec = t.tv_sec;
    ts.tv_nsec = t.tv_nsec;
    return ts;
}

// Strictly later: seconds decide, nanoseconds only on a tie, so 5 s 0 ns is later than 4 s 900 ns,
// and equal times give false.
bool later(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

void fillInfo(const struct statx& sx, FileInfo& info) {
    info.size = static_cast<int64_t>(sx.stx_size);
    info.type = typeOf(sx.stx_mode);
    info.mode = sx.stx_mode & 07777;
    info.lastWrite = toTimespec(sx.stx_mtime);
    const timespec atime = toTimespec(sx.stx_atime);
    const timespec ctime = toTimespec(sx.stx_ctime);
    // Takes the newer of access and status change time, so a change of rights or name counts even
    // when the access time stayed behind.
    info.lastAccess = later(ctime, atime) ? ctime : atime;
    // Not every file system records a creation time; the mask tells whether it was filled in, and
    // a zero time stands for none.
    info.creation = (sx.stx_mask & STATX_BTIME) ? toTimespec(sx.stx_btime) : timespec{};
    info.statError = 0;
    info.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    info.inode = sx.stx_ino;
    info.links = sx.stx_nlink;
}

// Looks at a link itself unless follow is set. info is written only on success, so after an error
// it keeps what the caller had in it.
int describe(int dirFd, const char* name, FileInfo& info, bool follow = false) {
    struct statx sx {};
    const int flags = (follow ? 0 : AT_SYMLINK_NOFOLLOW) | AT_NO_AUTOMOUNT;
    if (statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return errno;
    fillInfo(sx, info);
    return 0;
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

int result(int rc) {
    return rc == 0 ? 0 : errno;
}

}  // namespace

int visitNames(const std::string& folder, bool followLink,
               const std::function<bool(int dirFd, const char* name, unsigned char type)>& visit) {
    const int fd =
        open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) return errno;
    return visitNames(FileHandle(fd), visit);
}

// Takes over the folder and calls visit for each name until it returns false, which counts as
// success here: a caller that must tell an early end from a full listing needs a flag of its own.
int visitNames(FileHandle folder,
               const std::function<bool(int dirFd, const char* name, unsigned char type)>& visit) {
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(folder.fd()));
    if (!dir) return errno;
    // The stream owns the descriptor only once fdopendir succeeded; letting go earlier would leak
    // it on failure, not letting go at all would close it twice.
    folder.release();
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared in each round because visit may have left a value behind.
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (!entry) return errno;
        const char* name = entry->d_name;
        // Skips exactly "." and ".."; names such as ".a" or "..." go through.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (!visit(dirfd(dir.get()), name, entry->d_type)) return 0;
    }
}

namespace {

// stopped: set when the stop request ended the listing.
std::function<bool(int, const char*, unsigned char)> describing(
    const std::function<void(const char* name, const FileInfo& info)>& visit, FileInfo& info,
    const StopRequest& stop, bool& stopped) {
    // Everything is captured by reference, so visit, info, stop and stopped must outlive the
    // returned function. The callers use it only within the call that creates it.
    return [&visit, &info, &stop, &stopped](int dirFd, const char* name, unsigned char) {
        if (stopAsked(stop)) {
            stopped = true;
            return false;
        }
        // One FileInfo serves all entries, so it is reset to keep an entry that cannot be examined
        // from showing the values of the one before.
        info = FileInfo{};
        const int error = describe(dirFd, name, info, false);
        if (error == ENOENT) return true;  // gone while listed
        // Any other failure still reports the entry, with the reason in statError, so that the
        // name is not lost from the listing.
        info.statError = error;
        visit(name, info);
        return true;
    };
}

// Empties the vector at once, before the folder is read: after a failed listing it holds only what
// was gathered up to then, never old entries.
std::function<void(const char*, const FileInfo&)> collecting(std::vector<FileInfo>& entries) {
    entries.clear();
    return [&entries](const char* name, const FileInfo& info) {
        entries.push_back(info);
        entries.back().name = name;
    };
}

}  // namespace

int visitFolder(const std::string& folder, bool followLink,
                const std::function<void(const char* name, const FileInfo& info)>& visit) {
    FileInfo info;
    const StopRequest none;
    bool stopped = false;
    return visitNames(folder, followLink, describing(visit, info, none, stopped));
}

int visitFolder(FileHandle folder,
                const std::function<void(const char* name, const FileInfo& info)>& visit,
                const StopRequest& stop) {
    FileInfo info;
    bool stopped = false;
    const int error = visitNames(std::move(folder), describing(visit, info, stop, stopped));
    // visitNames returns 0 for a listing that was cut short, so the flag turns that into
    // ECANCELED.
    return stopped ? ECANCELED : error;
}

int listFolder(const std::string& folder, std::vector<FileInfo>& entries, bool followLink) {
    return visitFolder(folder, followLink, collecting(entries));
}

int listFolder(FileHandle folder, std::vector<FileInfo>& entries, const StopRequest& stop) {
    return visitFolder(std::move(folder), collecting(entries), stop);
}

namespace {

// Missing is reported only when the name surely leads nowhere: ENOENT, or ENOTDIR as for "a/b"
// where a is a plain file. Other errors, such as EACCES on a parent folder, give Unknown, so that
// a caller does not take an unreachable file for a deleted one.
PathState stateOf(int dir, const char* name, FileInfo& info, int* error, bool follow) {
    const int e = name[0] == 0 ? ENOENT : describe(dir, name, info, follow);
    if (error) *error = e;
    if (e == 0) return PathState::Exists;
    if (e == ENOENT || e == ENOTDIR) return PathState::Missing;
    return PathState::Unknown;
}

}  // namespace

PathState statPath(const std::string& path, FileInfo& info, int* error) {
    return stateOf(AT_FDCWD, path.c_str(), info, error, false);
}

// A link whose target is gone is Missing here, while statPath reports it as an existing Link.
PathState statFollow(const std::string& path, FileInfo& info, int* error) {
    return stateOf(AT_FDCWD, path.c_str(), info, error, true);
}

PathState statAt(int dir, const char* name, FileInfo& info, int* error) {
    return stateOf(dir, name, info, error, false);
}

int getPermissions(const std::string& path, mode_t& mode) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return errno;
    mode = st.st_mode & 07777;
    return 0;
}

int setPermissions(const std::string& path, mode_t mode) {
    return result(fchmodat(AT_FDCWD, path.c_str(), mode & 07777, 0));
}

int setPermissionsAt(int dir, const char* name, mode_t mode) {
    return result(fchmodat(dir, name, mode & 07777, AT_SYMLINK_NOFOLLOW));
}

int deleteFile(const std::string& path) {
    return deleteAt(AT_FDCWD, path.c_str());
}

int deleteAt(int dir, const char* name) {
    return result(unlinkat(dir, name, 0));
}

namespace {

// The fallbacks where the file system refuses RENAME_NOREPLACE (network and some FUSE file
// systems). A hard link fails with EEXIST on a taken name, as the rename would.
int linkThenUnlink(int fromDir, const char* from, int toDir, const char* to) {
    if (linkat(fromDir, from, toDir, to, 0) != 0) return errno;
    if (unlinkat(fromDir, from, 0) == 0) return 0;
    // Saved before the undo, whose own unlinkat may overwrite errno.
    const int error = errno;
    unlinkat(toDir, to, 0);  // undone, so that the file keeps one name
    return error;
}

// Last resort where there are no hard links either (folders, FAT, some FUSE file systems):
// a name taken between the look and the rename is the only window left.
int renameIfFree(int fromDir, const char* from, int toDir, const char* to) {
    struct stat st {};
    if (fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    // Only ENOENT proves the name free. After another error the rename might replace something
    // unseen, so it is not tried.
    if (errno != ENOENT) return errno;
    return result(renameat(fromDir, from, toDir, to));
}

bool noReplaceUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

// EPERM is also what linkat gives for a folder, and EMLINK means the file has its full number of
// links; a plain rename needs no further link and can still succeed.
bool noHardLinks(int error) {
    return error == EPERM || error == ENOTSUP || error == EMLINK || error == ENOSYS;
}

}  // namespace

int renameFile(const std::string& from, const std::string& to) {
    return renameAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

// Never knowingly replaces an existing name. Each fallback runs only when the step before is
// unsupported: a folder where RENAME_NOREPLACE gives EINVAL fails the link with EPERM and ends in
// renameIfFree. Success, EEXIST or EXDEV return from the first step that gives them.
int renameAt(int fromDir, const char* from, int toDir, const char* to) {
    const int error = result(renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE));
    if (!noReplaceUnsupported(error)) return error;
    const int linkError = linkThenUnlink(fromDir, from, toDir, to);
    if (!noHardLinks(linkError)) return linkError;
    return renameIfFree(fromDir, from, toDir, to);
}

int replaceFile(const std::string& from, const std::string& to) {
    return replaceAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

// Unlike renameAt, takes the place of an existing file in one step, so the name leads to either
// the old or the new file at any moment.
int replaceAt(int fromDir, const char* from, int toDir, const char* to) {
    return result(renameat(fromDir, from, toDir, to));
}

int createFolder(const std::string& path) {
    return createFolderAt(AT_FDCWD, path.c_str(), 0777);
}

// The process's creation mask still takes bits off mode: 0777 under a mask of 022 gives 0755. An
// existing name yields EEXIST.
int createFolderAt(int dir, const char* name, mode_t mode) {
    return result(mkdirat(dir, name, mode));
}

int removeEmptyFolder(const std::string& path) {
    return removeFolderAt(AT_FDCWD, path.c_str());
}

int removeFolderAt(int dir, const char* name) {
    return result(unlinkat(dir, name, AT_REMOVEDIR));
}

int setLastWriteTime(const std::string& path, const timespec& time) {
    return setLastWriteTimeAt(AT_FDCWD, path.c_str(), time);
}

int setLastWriteTimeAt(int dir, const char* name, const timespec& time) {
    timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is; the seconds beside it are then ignored.
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = time;
    return result(utimensat(dir, name, times, AT_SYMLINK_NOFOLLOW));
}

int openFolderAt(int dir, const char* name, FileHandle& folder) {
    // Refuses a link as the last part of name, so a caller walking down a tree by handles is not
    // led out of it.
    const int fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    folder = FileHandle(fd);
    return 0;
}

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) {
    // -1 marks a handle that owns nothing; without it both handles would close the same
    // descriptor.
    other.fd_ = -1;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

// Drops the result of the close. Whoever must know of write errors reported only then has to call
// close() first.
FileHandle::~FileHandle() {
    close();
}

int FileHandle::close() {
    if (fd_ < 0) return 0;
    const int rc = ::close(fd_);
    // Given up even when the close failed: Linux has freed the number by then, and a second close
    // could hit a file opened since under the same number.
    fd_ = -1;
    return rc == 0 ? 0 : errno;
}

namespace {

// Takes ownership of fd in either case. It does not wait: a lock held elsewhere gives EWOULDBLOCK,
// and file is then left unchanged. The lock is advisory and holds off only those who ask for one
// too.
int lockOrClose(int fd, FileHandle& file, int kind = LOCK_EX) {
    if (flock(fd, kind | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    file = FileHandle(fd);
    return 0;
}

}  // namespace

int openReadExclusive(const std::string& path, FileHandle& file) {
    // Non-blocking, so that a pipe put in a file's place cannot stall the opener.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    return lockOrClose(fd, file);
}

int openReadShared(const std::string& path, FileHandle& file) {
    return openReadSharedAt(AT_FDCWD, path.c_str(), file);
}

int openReadSharedAt(int dir, const char* name, FileHandle& file) {
    const int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    return lockOrClose(fd, file, LOCK_SH);
}

// Opens without O_TRUNC and empties the file only once the lock is held; otherwise a file another
// process is still writing would lose its content before the lock was refused.
int createWriteExclusive(const std::string& path, mode_t mode, FileHandle& file) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return errno;
    const int error = lockOrClose(fd, file);
    if (error != 0) return error;
    if (ftruncate(file.fd(), 0) != 0) {
        const int e = errno;
        file.close();
        return e;
    }
    return 0;
}

// Creates the file when missing and leaves existing content alone, as only the lock matters.
// Anything but a regular file gives EINVAL.
int lockFile(const std::string& path, FileHandle& file) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return errno;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return EINVAL;
    }
    return lockOrClose(fd, file);
}

namespace {

int notRegular(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

}  // namespace

int readRegularFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    struct stat st {};
    // Looked at before opening, since opening a device or pipe can itself have an effect. Links
    // are followed here, and a path through a plain file counts as not found.
    if (stat(path.c_str(), &st) != 0) return errno == ENOTDIR ? ENOENT : errno;
    if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
    FileHandle file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) return errno;
    // Checked again on what was opened: the path may have been replaced in between.
    if (fstat(file.fd(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
    char buffer[65536];
    // Reads until the end instead of trusting st_size, which may be 0 for files in /proc or
    // outdated for one still growing. After a read error bytes keeps the part already read.
    for (;;) {
        const ssize_t n = read(file.fd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

// write may take less than asked: of 10 bytes it takes 4, and the next round offers the remaining
// 6. A result of 0 becomes EIO, as the loop might otherwise never end.
int writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

std::string errorText(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which need not lie in buffer, so the returned pointer
    // is what counts.
    return strerror_r(error, buffer, sizeof buffer);
}

}  // namespace tandrel
