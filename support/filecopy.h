#pragma once

#include <cstdint>
#include <string>

#include "support/fileio.h"

namespace tandrel {

// Copies the bytes from offset on, count of them or up to the end of `from` when count is
// negative, to the same place in `to`. Holes stay holes; the kernel copies where it can,
// otherwise a buffer of 61440 bytes. offset moves past what was copied. 0 or errno.
int copyBytes(int from, int to, int64_t& offset, int64_t count);

// An unfinished copy lives beside its destination under a name of this form, so that a
// copy cut short never shows under the destination's name and a leftover is recognised.
bool isCopyTempName(const std::string& name);
// Creates such a file, empty, exclusive and locked, in the folder of destination.
int createCopyTemp(const std::string& destination, mode_t mode, FileHandle& file,
                   std::string& tempPath);
// The same for a link that points at target.
int createLinkTemp(const std::string& destination, const std::string& target,
                   std::string& tempPath);
// Removes a leftover of a copy that no running copy holds any more.
int removeStaleCopyTemp(const std::string& path);

int readLink(const std::string& path, std::string& target);

// A file-size limit must end a copy with an error, not the program with a signal.
void ignoreFileSizeSignal();

}  // namespace tandrel
