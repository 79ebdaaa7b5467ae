// The desktop program. `tandrel` starts it for no arguments or "Boot", so that a run from the
// command line never loads the widget libraries.
#include <malloc.h>

#include <clocale>
#include <iostream>
#include <string>

#include "jobs/systemsessionend.h"
#include "support/programfolder.h"
#include "ui/desktop.h"

int main(int argc, char** argv) {
    // Large blocks (listings, a run's sets of a million paths) always get pages of their own,
    // which go back to the system when freed. Left to itself, the allocator raises that limit
    // after the first such block is freed and keeps the freed ones, 6 MB in a million-file run.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    std::setlocale(LC_ALL, "");
    const bool boot = argc == 2 && std::string(argv[1]) == "Boot";
    if (argc > 2 || (argc == 2 && !boot)) {
        std::cerr << "tandrel-desktop: nur ohne Argument oder mit Boot; "
                     "tandrel --run VORGANGSDATEI\n";
        return 2;
    }
    const std::string folderProblem = tandrel::prepareProgramFolder(tandrel::programFolder());
    if (!folderProblem.empty()) std::cerr << "tandrel: " << folderProblem << '\n';
    tandrel::SystemSessionEnd session;
    return tandrel::runDesktop(argc, argv, boot, session, folderProblem);
}
