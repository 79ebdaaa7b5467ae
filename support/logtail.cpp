/*
 * Hands out a growing log in whole lines, keeping the open descriptor, the file's identity, the
 * count of bytes read and an unfinished line from one readNew to the next. reopen resets these. A
 * failure closes the descriptor, so the next call reads from the first byte again.
 */
#include "support/logtail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tandrel {
namespace {

// A pipe or device named as the log would stall the reader for ever.
int openRegular(const std::string& path, FileHandle& file, struct stat& st) {
    file = FileHandle(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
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

}  // namespace

int LogTail::reopen(Read& read) {
    // Set before the open, so a failed one reports the restart too.
    read.restarted = true;
    partial_.clear();
    offset_ = 0;
    struct stat st {};
    const int error = openRegular(path_, file_, st);
    if (error != 0) {
        file_.close();
        return error;
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return 0;
}

LogTail::Read LogTail::readNew() {
    Read read;
    struct stat named {};
    const bool sameFile = file_.isOpen() && stat(path_.c_str(), &named) == 0 &&
                          named.st_dev == device_ && named.st_ino == inode_ &&
                          named.st_size >= offset_;
    if (!sameFile) read.error = reopen(read);
    if (read.error != 0) return read;

    std::string bytes = std::move(partial_);
    const size_t before = bytes.size();
    read.error = readToEnd(file_.fd(), bytes);
    if (read.error != 0) {
        file_.close();
        partial_.clear();
        return read;
    }
    // The held-back bytes were counted when first read, so only the new ones are added.
    offset_ += static_cast<off_t>(bytes.size() - before);
    // With "ab\ncd", end is 2 and whole is 3: "ab\n" goes out and "cd" waits. Without a line end
    // whole is 0 and everything waits.
    const size_t end = bytes.rfind('\n');
    const size_t whole = end == std::string::npos ? 0 : end + 1;
    partial_ = bytes.substr(whole);
    bytes.resize(whole);
    read.bytes = std::move(bytes);
    return read;
}

}  // namespace tandrel
