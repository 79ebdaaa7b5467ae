#pragma once

#include <ostream>
#include <string>

namespace tandrel {

// What both program entries do before anything else.

// Large blocks (listings, a run's sets of a million paths) always get pages of their own,
// which go back to the system when freed.
void returnLargeBlocksWhenFreed();

// Prepares the program folder; a folder that cannot be made or written is said once on err,
// and the program goes on without it. The problem line, empty when there is none.
std::string reportProgramFolderProblem(std::ostream& err);

}  // namespace tandrel
