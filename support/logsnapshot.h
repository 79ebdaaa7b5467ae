#pragma once

#include <functional>
#include <string>

#include "support/guard.h"

namespace tandrel {

// Reads the whole log file as it stands while the log guard InUse is held, but holds the
// guard only for the bytes appended after a first read without it: the log is only ever
// appended to under the guard, so the result is the same as a read under the guard from the
// start, and logging threads wait for a tail, not for the whole file. When the path no
// longer names the file that was read (rotated, replaced), the file is read again under the
// guard. whileHeld runs once right after the guard was taken. Returns 0 or the errno of the
// failed open or read; only a regular file is read.
int readLogSnapshot(const std::string& path, std::string& bytes, const GuardWait& wait,
                    const std::function<void()>& whileHeld = {});

}  // namespace tandrel
