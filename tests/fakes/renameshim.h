#pragma once

#include <atomic>

namespace tandrel::test {

// Linked into a test program, the shim stands in for renameat2, linkat and unlinkat of the C
// library and answers as a file system without these features would; off until a test sets them.
extern std::atomic<bool> refuseNoReplace;  // renameat2 with RENAME_NOREPLACE: EINVAL
extern std::atomic<bool> refuseHardLinks;  // linkat: EPERM
// unlinkat and renameat2 answer EBUSY this many more times, as an SMB server does for a file
// whose close has not reached it yet.
extern std::atomic<int> stillHeld;

}  // namespace tandrel::test
