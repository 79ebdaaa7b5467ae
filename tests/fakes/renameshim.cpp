#include "tests/fakes/renameshim.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tandrel::test {

std::atomic<bool> refuseNoReplace{false};
std::atomic<bool> refuseHardLinks{false};

}  // namespace tandrel::test

// Network file systems answer a no-replace rename with EINVAL.
extern "C" int renameat2(int oldDir, const char* oldPath, int newDir, const char* newPath,
                         unsigned int flags) noexcept {
    if ((flags & RENAME_NOREPLACE) && tandrel::test::refuseNoReplace) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(syscall(SYS_renameat2, oldDir, oldPath, newDir, newPath, flags));
}

// FAT and some FUSE file systems have no hard links.
extern "C" int linkat(int oldDir, const char* oldPath, int newDir, const char* newPath,
                      int flags) noexcept {
    if (tandrel::test::refuseHardLinks) {
        errno = EPERM;
        return -1;
    }
    return static_cast<int>(syscall(SYS_linkat, oldDir, oldPath, newDir, newPath, flags));
}
