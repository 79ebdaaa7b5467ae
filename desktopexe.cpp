// The desktop program. `tandrel` starts it for no arguments or "Boot", so that a run from the
// command line never loads the widget libraries.
#include <clocale>
#include <iostream>
#include <string>

#include "session/xsmpclient.h"
#include "support/programfolder.h"
#include "support/programstart.h"
#include "ui/desktop.h"
#include "ui/desktoparguments.h"

int main(int argc, char** argv) {
    tandrel::returnLargeBlocksWhenFreed();
    std::setlocale(LC_ALL, "");
    // "Boot" at login, or a job file as the file manager opens it (the desktop entry's %f).
    const tandrel::DesktopArguments arguments =
        tandrel::parseDesktopArguments({argv + 1, argv + argc});
    if (!arguments.error.empty()) {
        std::cerr << arguments.error << '\n';
        return 2;
    }
    const std::string folderProblem = tandrel::reportProgramFolderProblem(std::cerr);
    // Taken before the widgets start, so that only the program's own client registers.
    const tandrel::SessionSetup session{tandrel::takeSessionManagerAddress(),
                                        tandrel::executableFolder() + "tandrel-desktop"};
    return tandrel::runDesktop(argc, argv, arguments.boot, session, folderProblem,
                               arguments.jobFile);
}
