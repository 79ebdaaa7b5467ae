/*
 * Answers renameat2, linkat and unlinkat for a test program: each looks at the atomic switches
 * first, returns -1 with errno set when one applies, and otherwise makes the system call itself.
 * Renaming and unlinking draw on one shared busy counter, which goes before the no-replace
 * refusal.
 */
#include "tests/fakes/renameshim.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tandrel::test {

std::atomic<bool> refuseNoReplace{false};
std::atomic<bool> refuseHardLinks{false};
std::atomic<int> stillHeld{0};

}  // namespace tandrel::test

namespace {

bool answeredBusy() {
    int held = tandrel::test::stillHeld;
    // A failed exchange reloads held, so with one busy answer left and two threads asking, one
    // gets it and the other sees 0.
    while (held > 0)
        if (tandrel::test::stillHeld.compare_exchange_weak(held, held - 1)) {
            errno = EBUSY;
            return true;
        }
    return false;
}

}  // namespace

// Network file systems answer a no-replace rename with EINVAL.
extern "C" int renameat2(int oldDir, const char* oldPath, int newDir, const char* newPath,
                         unsigned int flags) noexcept {
    if (answeredBusy()) return -1;
    if ((flags & RENAME_NOREPLACE) && tandrel::test::refuseNoReplace) {
        errno = EINVAL;
        return -1;
    }
    // Calling renameat2 by its name would come back to this function.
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

extern "C" int unlinkat(int dir, const char* path, int flags) noexcept {
    if (answeredBusy()) return -1;
    return static_cast<int>(syscall(SYS_unlinkat, dir, path, flags));
}
