#pragma once

#include <string>
#include <string_view>

namespace tandrel {

// Whether the file system that holds folder is known to keep names as Windows does (FAT,
// exFAT and SMB shares mounted by the kernel, SMB shares through smbnetfs). Others that do
// (FAT through FUSE) cannot be told by their mount and refuse such names themselves.
bool keepsWindowsNames(const std::string& folder);

// Whether such a file system can hold a file or folder of this name: none of \ : * ? " < > |
// nor a control character, no dot or space at its end.
bool holdsWindowsName(std::string_view name);

}  // namespace tandrel
