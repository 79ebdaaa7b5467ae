#pragma once

#include <ostream>
#include <string>

namespace tandrel {

// What both program entries do before anything else.

// Large blocks (listings, a run's sets of a million paths) always get pages of their own,
// which go back to the system when freed.
void returnLargeBlocksWhenFreed();

// Moves an earlier version's folder to the XDG places once, then prepares the places; a move
// that failed and a folder that cannot be made or written are each said once on err, and the
// program goes on. The problem lines (joined by "\r"), empty when there is none.
std::string reportProgramFolderProblem(std::ostream& err);

}  // namespace tandrel
