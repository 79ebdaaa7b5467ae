// Loaded with LD_PRELOAD into a child test process, it makes chosen calls fail as a network or
// user-space file system would. Each TANDREL_FAIL_<CALL> variable names the errno to answer;
// TANDREL_FAIL_UNDER limits the faults to files below that folder (TANDREL_FAIL_LISTING: the
// folders there cannot be listed). Unset, every call passes.
// TANDREL_SLOW_READ (bytes a second) and TANDREL_SLOW_STAT (microseconds an entry) play a slow
// drive there instead.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int faultOf(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? std::atoi(value) : 0;
}

bool under(const char* path) {
    const char* folder = std::getenv("TANDREL_FAIL_UNDER");
    return folder && path && std::strncmp(path, folder, std::strlen(folder)) == 0;
}

// The path an open file or folder has now; empty when it cannot be told.
std::string pathOf(int fd) {
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    return n < 0 ? std::string() : std::string(path, static_cast<size_t>(n));
}

bool fdUnder(int fd) {
    const std::string path = pathOf(fd);
    return !path.empty() && under(path.c_str());
}

// A name relative to an open folder (or to the working folder), as the calls ending in "at"
// take it.
bool atUnder(int dirFd, const char* name) {
    if (!name || name[0] == '/' || dirFd == AT_FDCWD) return under(name);
    const std::string folder = pathOf(dirFd);
    return !folder.empty() && under((folder + "/" + name).c_str());
}

bool writable(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

int fail(int error) {
    errno = error;
    return -1;
}

// A read of length bytes takes as long as the slow drive needs for them; the call's own work
// comes after, as a drive delivers a call's bytes only at its end.
void readSlowly(int fd, size_t length) {
    const char* rate = std::getenv("TANDREL_SLOW_READ");
    if (!rate || !fdUnder(fd)) return;
    const double seconds = static_cast<double>(length) / std::atof(rate);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace

extern "C" {

// The file is closed, but the error that the file system kept for the close is reported.
int close(int fd) {
    static const auto next = real<int (*)(int)>("close");
    const int error = faultOf("TANDREL_FAIL_CLOSE");
    const bool failing = error != 0 && writable(fd) && fdUnder(fd);
    const int rc = next(fd);
    return failing && rc == 0 ? fail(error) : rc;
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags) {
    static const auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    const int error = faultOf("TANDREL_FAIL_LINKAT");
    if (error != 0 && atUnder(newdirfd, newpath)) return fail(error);
    return next(olddirfd, oldpath, newdirfd, newpath, flags);
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
              unsigned flags) {
    static const auto next =
        real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    const int error = faultOf("TANDREL_FAIL_NOREPLACE");
    if (error != 0 && (flags & RENAME_NOREPLACE) != 0 && atUnder(newdirfd, newpath))
        return fail(error);
    return next(olddirfd, oldpath, newdirfd, newpath, flags);
}

int futimens(int fd, const struct timespec times[2]) {
    static const auto next = real<int (*)(int, const struct timespec*)>("futimens");
    const int error = faultOf("TANDREL_FAIL_FUTIMENS");
    if (error != 0 && fdUnder(fd)) return fail(error);
    return next(fd, times);
}

int fchmod(int fd, mode_t mode) {
    static const auto next = real<int (*)(int, mode_t)>("fchmod");
    const int error = faultOf("TANDREL_FAIL_FCHMOD");
    if (error != 0 && fdUnder(fd)) return fail(error);
    return next(fd, mode);
}

// The kernel's copy reads its source through the slow drive too.
ssize_t copy_file_range(int fdIn, off64_t* offIn, int fdOut, off64_t* offOut, size_t length,
                        unsigned int flags) {
    static const auto next =
        real<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int)>("copy_file_range");
    readSlowly(fdIn, length);
    return next(fdIn, offIn, fdOut, offOut, length, flags);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    static const auto next = real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    readSlowly(fd, count);
    return next(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
    static const auto next = real<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    readSlowly(fd, count);
    return next(fd, buffer, count, offset);
}

// Describing an entry costs the slow drive a seek.
int statx(int dirFd, const char* name, int flags, unsigned int mask, struct statx* buffer) {
    static const auto next =
        real<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    const int delay = faultOf("TANDREL_SLOW_STAT");
    if (delay != 0 && atUnder(dirFd, name))
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
    return next(dirFd, name, flags, mask, buffer);
}

// A file system without files that have no name (FUSE, most network file systems).
int openat(int dirFd, const char* name, int flags, ...) {
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    const int error = faultOf("TANDREL_FAIL_TMPFILE");
    if (error != 0 && (flags & O_TMPFILE) == O_TMPFILE && atUnder(dirFd, name)) return fail(error);
    // A folder whose entries cannot be read (a failing disk, a share that drops the listing).
    const int listing = faultOf("TANDREL_FAIL_LISTING");
    const bool reading = (flags & O_PATH) == 0 && (flags & O_DIRECTORY) != 0;
    if (listing != 0 && reading && atUnder(dirFd, name)) return fail(listing);
    return next(dirFd, name, flags, mode);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    static const auto next = real<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    const int error = faultOf("TANDREL_FAIL_FSETXATTR");
    if (error != 0 && fdUnder(fd)) return fail(error);
    return next(fd, name, value, size, flags);
}

}  // extern "C"
