#pragma once

#include <string>

namespace tandrel::test {

// A file system of a kind users sync to (a FAT32 or exFAT stick, an SMB share, an SSHFS or
// rclone mount, ext4, xfs, btrfs), mounted at a folder by the project's script for as long
// as the object lives.
class MountedTarget {
public:
    MountedTarget(std::string kind, std::string folder);
    ~MountedTarget();
    MountedTarget(const MountedTarget&) = delete;
    MountedTarget& operator=(const MountedTarget&) = delete;

    bool mounted() const { return status_ == 0; }
    // Why not, for the test's failure message.
    std::string failure() const;
    // The server of a network mount stops; the mount stays, broken.
    bool stopServer() { return script("stop") == 0; }
    // Unmounted lazily, as a pulled stick or a lost share is; what is open stays usable.
    bool detach() { return script("detach") == 0; }
    // Once the server has closed every file the test wrote: an SMB server sets a written
    // file's time at its close, which reaches it after the client's close() returned.
    bool settle() { return script("settle") == 0; }
    // Mounted again with the content it had, as a stick plugged in again.
    bool remount() { return (status_ = script(kind_)) == 0; }

private:
    int script(const std::string& what) const;
    std::string kind_;
    std::string folder_;
    int status_ = -1;
};

}  // namespace tandrel::test
