/*
 * Brings folder paths to one spelling, by text alone where that is enough and through realpath
 * where links matter. normalFolder builds its result component by component and keeps it absolute,
 * without a trailing slash unless it is the root, which parentOf relies on. resolvedFolder then
 * resolves the links still in it.
 */
#include "support/folderpath.h"

#include <climits>
#include <cstdlib>
#include <string_view>

namespace tandrel {
namespace {

std::string realOrSame(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string parentOf(const std::string& folder) {
    const size_t slash = folder.rfind('/');
    // "/usr" and "/" both give "/", so ".." at the root stays there.
    return slash == 0 ? "/" : folder.substr(0, slash);
}

}  // namespace

bool isAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

std::string shownFolder(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string normalFolder(const std::string& folder) {
    if (!isAbsolute(folder)) return folder;
    std::string result = "/";
    size_t start = 0;
    while (start < folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string::npos) end = folder.size();
        const std::string_view name(folder.data() + start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") continue;
        // "link/.." is the link target's parent, not the folder holding the link.
        if (name == "..") {
            // If /a/link points to /x/y, "/a/link/.." becomes "/x"; where realpath fails, the last
            // component is simply cut off.
            result = parentOf(realOrSame(result));
            continue;
        }
        if (result.size() > 1) result += '/';
        result += name;
    }
    return result;
}

std::string resolvedFolder(const std::string& folder) {
    const std::string normal = normalFolder(folder);
    return isAbsolute(normal) ? realOrSame(normal) : normal;
}

}  // namespace tandrel
