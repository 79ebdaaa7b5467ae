#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "support/fileio.h"
#include "support/stoprequest.h"

namespace tandrel {

constexpr int64_t kSecond = 1000000000;  // in nanoseconds

// What a file is, as one number: its kind, size, exact last-write time and inode. Two looks
// at a file give the same stamp unless it was written, replaced or touched in between. Never
// 0, which stands for nothing there.
uint64_t fileStamp(const FileInfo& info);
uint64_t fileStamp(EntryType type, int64_t size, const timespec& lastWrite, uint64_t inode);
// The stamp a run's memory keeps: without the file's number where numbers do not last (on
// a FUSE mount, which may number a file anew at any time).
uint64_t fileStamp(const FileInfo& info, bool numbersLast);
// The same for any entry; a folder by its inode alone, as adding to it changes its time.
uint64_t entryStamp(const FileInfo& info);
// The same where numbers may not last: a folder is then told by being one.
uint64_t entryStamp(const FileInfo& info, bool numbersLast);

// The finest step of last-write times the file system of folder keeps, in nanoseconds: exact
// on Linux's own disks, 2 s on FAT and where it cannot be told.
int64_t timeResolution(const std::string& folder);

// Orders two real (UTC) times at a resolution: 0 when both cut down to it are one time, as a
// version and its copy on a file system with that step are.
int compareTimes(const timespec& a, const timespec& b, int64_t resolution);
bool isAfter(const timespec& a, const timespec& b);

// Whether two regular files hold the same bytes; false when either cannot be read, or when
// the stop request asked to stop before the end.
bool sameContents(int first, int second, const StopRequest& stop = {});

// Whether a folder holds anything a user put there: a drive that is not mounted leaves an
// empty folder, and a new one holds only what the desktop makes on it. An unreadable folder
// counts as holding entries.
bool holdsEntries(const std::string& folder);
bool holdsEntries(FileHandle folder);

}  // namespace tandrel
