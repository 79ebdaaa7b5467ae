/*
 * Finds the mount a folder lies on from the kernel's mount list, and tells whether a folder is
 * served by FUSE. mountOf resolves the folder to a real path, has parseMountLine split and decode
 * the lines, and keeps the best candidate that atOrAbove lets through. The FUSE test asks statfs
 * or fstatfs directly and does not read the list.
 */
#include "support/mounttable.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace tandrel {
namespace {

// Spaces, tabs, newlines and backslashes in names come as octal escapes.
std::string unescaped(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // Three digits must follow: "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. A backslash
        // without them is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() &&
            field.substr(i + 1, 3).find_first_not_of("01234567") == std::string_view::npos) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start < line.size()) {
        const size_t end = line.find(' ', start);
        fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return fields;
}

bool atOrAbove(const std::string& mountPoint, const std::string& path) {
    if (mountPoint == "/") return true;
    // The character after the prefix must end a path component, or "/mnt/a" would pass as lying
    // above "/mnt/ab". The root is handled before, as it ends in the slash itself.
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

}  // namespace

// "36 35 98:0 /root /mount/point rw,noatime shared:1 - ext4 /dev/sda1 rw"
bool parseMountLine(std::string_view line, MountEntry& entry, dev_t& device) {
    const std::vector<std::string_view> f = fieldsOf(line);
    // Zero or more optional fields stand before the dash, so its place is searched from index 6.
    // In the example above, "shared:1" is field 6 and the dash field 7, which puts the type at 8
    // and the source at 9.
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (f.size() < 6 || dash + 2 >= f.size()) return false;
    const std::string numbers(f[2]);
    unsigned major = 0;
    unsigned minor = 0;
    if (std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) != 2) return false;
    device = makedev(major, minor);
    entry.root = unescaped(f[3]);
    entry.mountPoint = unescaped(f[4]);
    entry.fstype = unescaped(f[dash + 1]);
    entry.source = unescaped(f[dash + 2]);
    return true;
}

bool mountOf(const std::string& folder, MountEntry& entry) {
    struct stat st {};
    char resolved[PATH_MAX];
    if (stat(folder.c_str(), &st) != 0 || !realpath(folder.c_str(), resolved)) return false;
    const std::string path = resolved;
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    bool found = false;
    while (std::getline(table, line)) {
        MountEntry candidate;
        dev_t device = 0;
        if (!parseMountLine(line, candidate, device) || device != st.st_dev) continue;
        if (!atOrAbove(candidate.mountPoint, path)) continue;
        // On equal length the later line wins, as when a second mount covers the first at the same
        // point.
        if (found && candidate.mountPoint.size() < entry.mountPoint.size()) continue;
        entry = std::move(candidate);
        found = true;
    }
    return found;
}

bool onUserSpaceFileSystem(int folder) {
    struct statfs fs {};
    return fstatfs(folder, &fs) != 0 || fs.f_type == kFuseType;
}

bool onUserSpaceFileSystem(const std::string& folder) {
    struct statfs fs {};
    return statfs(folder.c_str(), &fs) != 0 || fs.f_type == kFuseType;
}

}  // namespace tandrel
