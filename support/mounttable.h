#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace tandrel {

// What statfs says of every FUSE mount, whichever program serves it.
constexpr long kFuseType = 0x65735546;

// One mount as the kernel lists it for this process.
struct MountEntry {
    std::string mountPoint;
    std::string root;    // the folder of the file system mounted there ("/" unless bound)
    std::string fstype;  // "ext4", "fuse.sshfs", "fuseblk"
    std::string source;  // "/dev/sdb1", "user@host:/folder", or what the FUSE daemon named
};

// Whether a folder (open, or by its path) lies on a FUSE mount; true where it cannot be told.
bool onUserSpaceFileSystem(int folder);
bool onUserSpaceFileSystem(const std::string& folder);

// Reads one line of /proc/self/mountinfo; false when it is not one.
bool parseMountLine(std::string_view line, MountEntry& entry, dev_t& device);

// The mount that holds folder: of its device, the one whose mount point is the longest that
// lies at or above it. False when none is found.
bool mountOf(const std::string& folder, MountEntry& entry);

}  // namespace tandrel
