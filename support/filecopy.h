#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "support/fileio.h"
#include "support/stoprequest.h"

namespace tandrel {

// Copies the bytes from offset on, count of them or up to size (the source's size when it
// was opened) when count is negative, to the same place in `to`; the kernel copies where it can,
// otherwise a buffer of 61440 bytes. For a sparse source the holes stay holes and offset also moves
// over a hole at the end, which the caller then gives the copy by its size. offset moves past what
// was copied. A stop request is asked at least once a MiB: ECANCELED when it asked to stop.
// 0 or errno.
int copyBytes(int from, int to, int64_t& offset, int64_t count, int64_t size, bool sparse,
              const StopRequest& stop = {});

// An unfinished copy never shows under its destination's name: it is a file without a name
// in the destination's folder, or, where the file system has no such files, a file beside
// the destination under a name of this form, by which a leftover is recognised. A finished
// unnamed copy takes such a name too, for the moment between its close and its rename,
// unless it goes straight to a new destination on a local disk.
bool isCopyTempName(std::string_view name);
// What the NFS client names a file that was removed while still open, until it is closed:
// ".nfs" and 24 hexadecimal digits. It belongs to no one's data and goes by itself.
bool isNfsPlaceholderName(std::string_view name);
// Names that come and go by themselves: a copy's file not yet placed, an NFS placeholder.
inline bool isTransientName(std::string_view name) {
    return isCopyTempName(name) || isNfsPlaceholderName(name);
}

// Whether the file system of a folder reports write errors at close. The answer for the last
// folder asked is kept: a run copies many files into one folder after another, and asking the
// kernel each time was one of a dozen system calls per small file.
class CloseReports {
public:
    // fd: a file open in folder, asked when the folder is not the last one.
    bool closeReportsNothing(const std::string& folder, int fd);

private:
    std::string folder_;
    bool answer_ = false;
};

// The file a copy writes, in the folder of its destination. It removes itself unless placed.
class CopyTarget {
public:
    CopyTarget() = default;
    // With the answers of earlier copies of the same run.
    explicit CopyTarget(CloseReports& reports) : reports_(&reports) {}
    CopyTarget(const CopyTarget&) = delete;
    CopyTarget& operator=(const CopyTarget&) = delete;
    ~CopyTarget();

    // Creates the empty file, open for writing, in `folder`, the destination's folder already
    // open: the copy is made and named there, whatever the folder's path leads to meanwhile.
    int create(int folder, const std::string& destination, mode_t mode);
    int fd() const { return file_.fd(); }
    // Closes the finished file and gives it the destination's name, replacing a file of that
    // name. Network and user-space file systems report write errors only at close, so there the
    // file is closed and the result checked before it takes the name: an error leaves the
    // destination as it was. On a local disk, whose close reports nothing, a new destination
    // is linked at once. With onlyNew, a destination that exists by now is left as it is and
    // EEXIST returned.
    int place(bool onlyNew = false);
    // The last-write time the file must have once placed. Network and user-space file systems
    // may set a written file's time when it is closed or renamed (fusefat), so there it is set
    // again under the destination's name; lastWriteLost tells when that failed.
    void keepLastWrite(const timespec& time) {
        lastWrite_ = time;
        keepsLastWrite_ = true;
    }
    bool lastWriteLost() const { return lastWriteLost_; }
    // Whether the file took its name by a rename after its close, where its file system may
    // have changed its time on the way.
    bool placedByRename() const { return placedByRename_; }

private:
    int createNamed(mode_t mode);
    int nameUnnamed();
    int linkUnnamed(const std::string& name);
    int copyToNamed();

    FileHandle folder_;
    std::string folderPath_;  // with a trailing "/"
    std::string name_;        // the destination's
    FileHandle file_;
    std::string tempName_;  // a named file not yet placed
    bool unnamed_ = false;
    CloseReports* reports_ = nullptr;
    timespec lastWrite_{};
    bool keepsLastWrite_ = false;
    bool lastWriteLost_ = false;
    bool placedByRename_ = false;
};
// The same for a link that points at target, made in the open folder of its destination.
int createLinkTemp(int folder, const std::string& target, std::string& tempName);
// Removes a leftover of a copy, name in the open folder, unless a running copy holds it.
int removeStaleCopyTemp(int folder, const char* name);

int readLink(const std::string& path, std::string& target);

// The process's file creation mask, read without changing it; 0777 when it cannot be read,
// so that callers then always set the rights themselves.
mode_t creationMask();

// A file-size limit must end a copy with an error, not the program with a signal.
void ignoreFileSizeSignal();

}  // namespace tandrel
