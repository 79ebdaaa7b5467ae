#include "support/attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/mounttable.h"

namespace tandrel {
namespace {

bool copied(const char* name) {
    return std::strncmp(name, "user.", 5) == 0 ||
           std::strcmp(name, "system.posix_acl_access") == 0 ||
           std::strcmp(name, "system.posix_acl_default") == 0;
}

// The names of the file's attributes, one after the other, each ended by '\0'.
int namesOf(int fd, std::vector<char>& names) {
    for (;;) {
        const ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP ? 0 : errno;  // none kept there, none to copy
        names.resize(static_cast<size_t>(size));
        if (size == 0) return 0;
        const ssize_t got = flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<size_t>(got));
            return 0;
        }
        if (errno != ERANGE) return errno;  // grown in between: asked again
    }
}

int valueOf(int fd, const char* name, std::vector<char>& value) {
    for (;;) {
        const ssize_t size = fgetxattr(fd, name, nullptr, 0);
        if (size < 0) return errno;
        value.resize(static_cast<size_t>(size));
        const ssize_t got = fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<size_t>(got));
            return 0;
        }
        if (errno != ERANGE) return errno;
    }
}

enum class Kept { All, AclsOnly, None, Unknown };

// Asked for one name rather than for the list: some user-space file systems stall on the list
// and drop their connection (smbnetfs), others answer every such question with an error
// (rclone), which there says they keep none. Elsewhere an error is one, and told.
Kept keptBy(int fd, int& error) {
    if (fgetxattr(fd, "user.tandrel", nullptr, 0) >= 0 || errno == ENODATA) return Kept::All;
    error = errno;
    if (error == ENOTSUP) return Kept::AclsOnly;
    return onUserSpaceFileSystem(fd) ? Kept::None : Kept::Unknown;
}

// Where no user attributes are kept, only the ACLs can be there.
void aclNames(std::vector<char>& names) {
    static constexpr char kAcls[] = "system.posix_acl_access\0system.posix_acl_default";
    names.assign(kAcls, kAcls + sizeof kAcls);
}

}  // namespace

int copyAttributes(int from, int to) {
    std::vector<char> names;
    int probe = 0;
    switch (keptBy(from, probe)) {
        case Kept::Unknown:
            return probe;
        case Kept::None:
            return 0;
        case Kept::AclsOnly:
            aclNames(names);
            break;
        case Kept::All:
            if (const int error = namesOf(from, names); error != 0) return error;
    }
    int first = 0;
    std::vector<char> value;
    for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        if (!copied(name)) continue;
        int error = valueOf(from, name, value);
        if (error == ENODATA || error == ENOTSUP) continue;  // removed since listed, or none kept
        if (error == 0 && fsetxattr(to, name, value.data(), value.size(), 0) != 0) error = errno;
        if (first == 0) first = error;
    }
    return first;
}

}  // namespace tandrel
