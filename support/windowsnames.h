#pragma once

#include <string>
#include <string_view>

namespace tandrel {

// Whether the file system that holds folder is known to keep names as Windows does and to
// mishandle the others: FAT and exFAT of the kernel strip a trailing dot, smbnetfs cuts a name
// at its "?". Others refuse such names themselves (FAT through FUSE, whose mount does not
// tell), or map them (the kernel's SMB client, by default).
bool keepsWindowsNames(const std::string& folder);

// Whether such a file system can hold a file or folder of this name: none of \ : * ? " < > |
// nor a control character, no dot or space at its end.
bool holdsWindowsName(std::string_view name);

}  // namespace tandrel
