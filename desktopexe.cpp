// The desktop program. `tandrel` starts it for no arguments or "Boot", so that a run from the
// command line never loads the widget libraries.
#include <clocale>
#include <iostream>
#include <string>

#include "session/xsmpclient.h"
#include "support/programfolder.h"
#include "support/programstart.h"
#include "ui/desktop.h"

int main(int argc, char** argv) {
    tandrel::returnLargeBlocksWhenFreed();
    std::setlocale(LC_ALL, "");
    const bool boot = argc == 2 && std::string(argv[1]) == "Boot";
    if (argc > 2 || (argc == 2 && !boot)) {
        std::cerr << "tandrel-desktop: nur ohne Argument oder mit Boot; "
                     "tandrel --run VORGANGSDATEI\n";
        return 2;
    }
    const std::string folderProblem = tandrel::reportProgramFolderProblem(std::cerr);
    // Taken before the widgets start, so that only the program's own client registers.
    const tandrel::SessionSetup session{tandrel::takeSessionManagerAddress(),
                                        tandrel::executableFolder() + "tandrel-desktop"};
    return tandrel::runDesktop(argc, argv, boot, session, folderProblem);
}
