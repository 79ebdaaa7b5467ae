#pragma once

#include <string>

namespace tandrel {

bool isAbsolute(const std::string& path);

// The spelling of a folder that a user named, for texts: without trailing slashes, except that
// the root stays "/".
std::string shownFolder(std::string folder);

// One spelling for one absolute folder: no repeated slashes, no "." components, no trailing
// slash, and ".." taken as the kernel takes it (through links) while the path exists, lexically
// beyond. Relative and empty paths are returned as they are.
std::string normalFolder(const std::string& folder);

// Where the folder really is: its normal form with every link resolved; the normal form itself
// when it does not exist.
std::string resolvedFolder(const std::string& folder);

}  // namespace tandrel
