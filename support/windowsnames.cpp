/*
 * Judges by file system type and mount entry whether a folder needs Windows names, and checks
 * single names against those rules.
 */
#include "support/windowsnames.h"

#include <sys/vfs.h>

#include "support/mounttable.h"

namespace tandrel {
namespace {

constexpr long kMsdosType = 0x4d44;
constexpr long kExfatType = 0x2011bab0;

}  // namespace

bool keepsWindowsNames(const std::string& folder) {
    struct statfs fs {};
    if (statfs(folder.c_str(), &fs) != 0) return false;
    switch (static_cast<long>(fs.f_type)) {
        case kMsdosType:
        case kExfatType:
            return true;
        // FUSE file systems share one type number, so the mount entry has to name the one behind
        // it.
        case kFuseType: {
            // smbnetfs cuts a name at its "?" and drops its connection on a ":".
            MountEntry mount;
            return mountOf(folder, mount) && mount.fstype == "fuse.smbnetfs";
        }
        default:
            return false;
    }
}

bool holdsWindowsName(std::string_view name) {
    if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
    // Without the cast the bytes of a UTF-8 letter would be negative where char is signed and
    // count as control characters.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("\\:*?\"<>|").find(c) != std::string_view::npos)
            return false;
    return true;
}

}  // namespace tandrel
