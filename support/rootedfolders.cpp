/*
 * Splits a path into an open parent folder and a last name, then runs the file action on that
 * pair. placeOf picks the root, gets the parent's descriptor from keptOpen, which opens it through
 * openBelow if no slot has it, and leaves the name in name_. rootFd and keptOpen return a
 * descriptor or minus the errno; placeOf turns that into the plain errno the actions return. The
 * slots and name_ are shared by all calls, so a Place must be used before the next placeOf, and
 * removing a folder must clear the slots below it.
 */
#include "support/rootedfolders.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tandrel {
namespace {

// O_PATH gives a descriptor that serves as a base for the *at calls without needing read
// permission on the folder; it cannot be listed or read itself.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

std::string_view trimmed(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path;
}

// Unlike trimmed, keeps the leading "/" and a path that is only "/": "/data/a/" becomes "/data/a".
std::string_view trimmedEnd(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

// One name after the other, each refused when it is a link. For kernels without openat2.
int openByNames(int root, std::string_view relative, FileHandle& folder) {
    // The walk starts from a duplicate, because current is replaced at each step while root stays
    // in use by the caller.
    FileHandle current(fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (!current.isOpen()) return errno;
    while (!relative.empty()) {
        const size_t slash = relative.find('/');
        const std::string name(relative.substr(0, slash));
        relative =
            slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        // "a//b" yields an empty name between the slashes; like ".", it stays in the current
        // folder.
        if (name.empty() || name == ".") continue;
        // Stricter than RESOLVE_BENEATH, which lets "a/../b" pass as long as it stays below the
        // root; here any ".." ends the walk with the same EXDEV.
        if (name == "..") return EXDEV;
        const int fd = openat(current.fd(), name.c_str(), kFolderFlags | O_NOFOLLOW);
        if (fd < 0) {
            // Saved first, as fstatat below may overwrite errno.
            const int error = errno;
            struct stat st {};
            // O_PATH with O_NOFOLLOW would open the link itself; O_DIRECTORY refuses it so.
            if (error == ENOTDIR &&
                fstatat(current.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                return ELOOP;
            return error;
        }
        current = FileHandle(fd);
    }
    folder = std::move(current);
    return 0;
}

}  // namespace

// May move the elements of roots_, so a Root* from rootOf must not be kept across this call.
void RootedFolders::addRoot(const std::string& root) {
    roots_.push_back({root, FileHandle()});
}

// The roots' own descriptors stay open; an emptied slot has used 0 and is therefore the first to
// be filled again.
void RootedFolders::forgetFolders() {
    for (Opened& o : opened_) o = Opened();
}

// The longest matching root wins: with roots "/a" and "/a/b", the path "/a/b/c/" gives "/a/b" and
// the relative part "c". relative is a view into path, and is left untouched when no root matches.
RootedFolders::Root* RootedFolders::rootOf(std::string_view path, std::string_view& relative) {
    Root* best = nullptr;
    for (Root& root : roots_) {
        const std::string& r = root.path;
        if (r.empty() || path.compare(0, r.size(), r) != 0) continue;
        // A match must end at a name's end, or the root "/data" would also claim "/database/x".
        if (path.size() > r.size() && path[r.size()] != '/') continue;
        if (!best || r.size() > best->path.size()) best = &root;
    }
    if (best) relative = trimmed(path.substr(best->path.size()));
    return best;
}

int RootedFolders::rootFd(Root& root) {
    if (root.fd.isOpen()) return root.fd.fd();
    const int fd = open(root.path.c_str(), kFolderFlags);
    if (fd < 0) return -errno;
    root.fd = FileHandle(fd);
    return fd;
}

int RootedFolders::openBelow(int root, const std::string& relative, FileHandle& folder) {
    if (!noOpenat2_) {
        open_how how{};
        how.flags = kFolderFlags;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        // When the third attempt also ends in EAGAIN, that error goes to the caller.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const long fd = syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
            if (fd >= 0) {
                folder = FileHandle(static_cast<int>(fd));
                return 0;
            }
            if (errno != EAGAIN) break;  // a rename elsewhere on the file system; asked again
        }
        // Any other errno is a real answer about the path, such as ELOOP for a link, and must not
        // lead to a second try by names. ENOSYS and EPERM switch this instance to openByNames for
        // good, starting with this very call.
        if (errno != ENOSYS && errno != EPERM) return errno;
        noOpenat2_ = true;
    }
    return openByNames(root, relative, folder);
}

// The folder root/relative, from those kept open or opened now in place of the one unused
// longest. A descriptor, or minus the errno.
int RootedFolders::keptOpen(const std::string& folder, Root& root, std::string_view relative) {
    // Finds the slot to give up while looking for a hit. A filled slot has used of at least 1, so
    // empty ones go first: with 5, 3, 9 and 0 the fourth is taken.
    Opened* oldest = &opened_[0];
    for (Opened& o : opened_) {
        if (o.fd.isOpen() && o.folder == folder) {
            o.used = ++uses_;
            return o.fd.fd();
        }
        if (o.used < oldest->used) oldest = &o;
    }
    const int top = rootFd(root);
    if (top < 0) return top;
    // Opened into a local first, so that a failure leaves the oldest slot as it was.
    FileHandle opened;
    if (const int error = openBelow(top, std::string(relative), opened); error != 0) return -error;
    *oldest = Opened{folder, std::move(opened), ++uses_};
    return oldest->fd.fd();
}

// For the root "/data", "/data/a/b/c.txt" gives the slot key "/data/a/b" and the name "c.txt";
// "/data/c.txt" uses the root's descriptor and takes no slot.
int RootedFolders::placeOf(const std::string& path, Place& place) {
    std::string_view relative;
    Root* root = rootOf(path, relative);
    if (!root || relative.empty()) {
        name_ = path;
        place = {AT_FDCWD, name_.c_str()};
        return 0;
    }
    const size_t slash = relative.rfind('/');
    name_ = relative.substr(slash == std::string_view::npos ? 0 : slash + 1);
    int fd = 0;
    if (slash == std::string_view::npos) {
        fd = rootFd(*root);
    } else {
        const std::string_view parent = relative.substr(0, slash);
        fd = keptOpen(root->path + "/" + std::string(parent), *root, parent);
    }
    if (fd < 0) return -fd;
    place = {fd, name_.c_str()};
    return 0;
}

PathState RootedFolders::stat(const std::string& path, FileInfo& info, int* error) {
    Place at;
    // A missing parent means the path is missing too; other errors, such as ELOOP, say nothing
    // about it and give Unknown.
    if (const int e = placeOf(path, at); e != 0) {
        if (error) *error = e;
        return e == ENOENT || e == ENOTDIR ? PathState::Missing : PathState::Unknown;
    }
    return statAt(at.folder, at.name, info, error);
}

int RootedFolders::remove(const std::string& path) {
    Place at;
    if (const int error = placeOf(path, at); error != 0) return error;
    return deleteAt(at.folder, at.name);
}

int RootedFolders::rename(const std::string& from, const std::string& to) {
    return moveBy(renameAt, from, to);
}

int RootedFolders::replace(const std::string& from, const std::string& to) {
    return moveBy(replaceAt, from, to);
}

// The second place is asked for after the first one's name is copied, as it takes its place.
int RootedFolders::moveBy(int (*move)(int, const char*, int, const char*), const std::string& from,
                          const std::string& to) {
    Place source;
    if (const int error = placeOf(from, source); error != 0) return error;
    const std::string name = source.name;
    // The source folder's descriptor outlives the second placeOf: its slot, if it has one, was
    // used last, so keptOpen gives up another.
    Place target;
    if (const int error = placeOf(to, target); error != 0) return error;
    return move(source.folder, name.c_str(), target.folder, target.name);
}

int RootedFolders::createFolder(const std::string& path, mode_t mode) {
    Place at;
    if (const int error = placeOf(path, at); error != 0) return error;
    return createFolderAt(at.folder, at.name, mode);
}

// Folders kept open at or below a removed folder would name a folder that is gone.
int RootedFolders::removeFolder(const std::string& path) {
    Place at;
    if (const int error = placeOf(path, at); error != 0) return error;
    const int error = removeFolderAt(at.folder, at.name);
    if (error != 0) return error;
    // Slot keys are compared without a trailing "/": removing "/data/a/" empties the slots
    // "/data/a" and "/data/a/b" but not "/data/ab".
    const std::string_view removed = trimmedEnd(path);
    for (Opened& o : opened_) {
        const std::string_view folder = o.folder;
        if (folder.compare(0, removed.size(), removed) == 0 &&
            (folder.size() == removed.size() || folder[removed.size()] == '/'))
            o = Opened();
    }
    return 0;
}

int RootedFolders::setLastWriteTime(const std::string& path, const timespec& time) {
    Place at;
    if (const int error = placeOf(path, at); error != 0) return error;
    return setLastWriteTimeAt(at.folder, at.name, time);
}

int RootedFolders::setPermissions(const std::string& path, mode_t mode) {
    Place at;
    if (const int error = placeOf(path, at); error != 0) return error;
    return setPermissionsAt(at.folder, at.name, mode);
}

int RootedFolders::readLink(const std::string& path, std::string& target) {
    Place at;
    if (const int error = placeOf(path, at); error != 0) return error;
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlinkat(at.folder, at.name, buffer.data(), buffer.size());
        if (n < 0) return errno;
        // readlinkat cuts a long target without an error, so a full buffer may hold only part of
        // it. A target of 300 bytes fills the 256 first, then fits into 512.
        if (static_cast<size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<size_t>(n));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

int RootedFolders::openFolder(const std::string& path, FileHandle& folder) {
    std::string_view relative;
    Root* root = rootOf(path, relative);
    // placeOf would hand back a root as a plain path; "." below its open descriptor reaches the
    // folder itself even when the root was named by a link.
    if (root && relative.empty()) {
        const int top = rootFd(*root);
        if (top < 0) return -top;
        return openFolderAt(top, ".", folder);
    }
    Place at;
    if (const int error = placeOf(path, at); error != 0) return error;
    return openFolderAt(at.folder, at.name, folder);
}

int RootedFolders::openRead(const std::string& path, FileHandle& file) {
    Place at;
    if (const int error = placeOf(path, at); error != 0) return error;
    return openReadSharedAt(at.folder, at.name, file);
}

}  // namespace tandrel
