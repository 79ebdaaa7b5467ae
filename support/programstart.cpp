#include "support/programstart.h"

#include <malloc.h>

#include "support/programfolder.h"

namespace tandrel {

// Left to itself, the allocator raises the limit for pages of their own after the first such
// block is freed and keeps the freed ones: 6 MB in a million-file run.
void returnLargeBlocksWhenFreed() {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

std::string reportProgramFolderProblem(std::ostream& err) {
    const std::string problem = prepareProgramFolder(programFolder());
    if (!problem.empty()) err << "tandrel: " << problem << '\n';
    return problem;
}

}  // namespace tandrel
