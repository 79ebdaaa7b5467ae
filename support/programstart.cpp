#include "support/programstart.h"

#include <malloc.h>

#include "support/programfolder.h"
#include "support/programmove.h"

namespace tandrel {

// Left to itself, the allocator raises the limit for pages of their own after the first such
// block is freed and keeps the freed ones: 6 MB in a million-file run.
void returnLargeBlocksWhenFreed() {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

std::string reportProgramFolderProblem(std::ostream& err) {
    const std::string moved = moveEarlierProgramFolder();
    if (!moved.empty()) err << "tandrel: " << moved << '\n';
    const std::string problem = prepareProgramPlaces(programPlaces());
    if (!problem.empty()) err << "tandrel: " << problem << '\n';
    if (moved.empty() || problem.empty()) return moved + problem;
    return moved + "\r" + problem;
}

}  // namespace tandrel
