/*
 * Copies a log in two passes over one descriptor, the bulk without the guard and the tail under
 * it. The second pass needs no seek because the descriptor keeps its position at the former end.
 * Failures travel up as errno values, and bytes may then hold a partial copy.
 */
#include "support/logsnapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/fileio.h"
#include "support/sharedflags.h"

namespace tandrel {
namespace {

// A pipe or device named as the log would stall the reader for ever.
int openRegular(const std::string& path, FileHandle& file, struct stat& st) {
    file = FileHandle(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // A parent that is not a folder counts as a missing file.
    if (!file.isOpen()) return errno == ENOTDIR ? ENOENT : errno;
    if (fstat(file.fd(), &st) != 0) return errno;
    return S_ISREG(st.st_mode) ? 0 : (S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
}

int readToEnd(int fd, std::string& bytes) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

// Inode numbers are unique only within one device, so both are compared; a failed stat counts as a
// changed name.
bool stillNamed(const std::string& path, const struct stat& opened) {
    struct stat named {};
    return stat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino &&
           named.st_dev == opened.st_dev;
}

}  // namespace

int readLogSnapshot(const std::string& path, std::string& bytes, const GuardWait& wait,
                    const std::function<void()>& whileHeld) {
    bytes.clear();
    FileHandle file;
    struct stat st {};
    if (const int error = openRegular(path, file, st); error != 0) return error;
    // The spare 64 KiB can take a short tail without reallocating under the guard.
    bytes.reserve(static_cast<size_t>(st.st_size) + (1 << 16));
    if (const int error = readToEnd(file.fd(), bytes); error != 0) return error;

    GuardHold hold(InUse, wait);
    if (whileHeld) whileHeld();
    if (stillNamed(path, st)) return readToEnd(file.fd(), bytes);
    bytes.clear();
    if (const int error = openRegular(path, file, st); error != 0) return error;
    return readToEnd(file.fd(), bytes);
}

}  // namespace tandrel
