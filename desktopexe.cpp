// The desktop program. `tandrel` starts it for no arguments or "Boot", so that a run from the
// command line never loads the widget libraries.
#include <clocale>
#include <filesystem>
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
    if (argc > 2 || (argc == 2 && std::string(argv[1]).empty())) {
        std::cerr << "tandrel-desktop: nur ohne Argument, mit Boot oder mit einer Vorgangsdatei; "
                     "tandrel --run VORGANGSDATEI\n";
        return 2;
    }
    // A job file opened from the file manager (the desktop entry's %f).
    std::string jobFile;
    std::error_code noFolder;
    if (argc == 2 && !boot)
        jobFile = std::filesystem::absolute(argv[1], noFolder).lexically_normal().string();
    const std::string folderProblem = tandrel::reportProgramFolderProblem(std::cerr);
    // Taken before the widgets start, so that only the program's own client registers.
    const tandrel::SessionSetup session{tandrel::takeSessionManagerAddress(),
                                        tandrel::executableFolder() + "tandrel-desktop"};
    return tandrel::runDesktop(argc, argv, boot, session, folderProblem, jobFile);
}
