#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "headless/commandline.h"
#include "headless/headlessrun.h"
#include "support/programfolder.h"
#include "support/settings.h"
#ifdef TANDREL_WITH_UI
#include "jobs/systemsessionend.h"
#include "ui/desktop.h"
#endif

namespace {

int terminalColumns() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// No arguments, or the single argument "Boot": the desktop program.
bool wantsDesktop(const std::vector<std::string>& arguments) {
    return arguments.empty() || (arguments.size() == 1 && arguments[0] == "Boot");
}

// A folder that cannot be made or written is said once; the program goes on without it.
std::string reportProgramFolderProblem() {
    const std::string problem = tandrel::prepareProgramFolder(tandrel::programFolder());
    if (!problem.empty()) std::cerr << "tandrel: " << problem << '\n';
    return problem;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (wantsDesktop(arguments)) {
        [[maybe_unused]] const std::string folderProblem = reportProgramFolderProblem();
#ifdef TANDREL_WITH_UI
        tandrel::SystemSessionEnd session;
        return tandrel::runDesktop(argc, argv, !arguments.empty(), session, folderProblem);
#else
        std::cerr << "tandrel: ohne Oberfläche gebaut; tandrel --run VORGANGSDATEI\n";
        return 2;
#endif
    }
    const tandrel::CommandLine line = tandrel::parseCommandLine(arguments);
    if (!line.error.empty()) {
        std::cerr << line.error << '\n' << tandrel::usageText() << "\nMehr mit: tandrel --help\n";
        return 2;
    }
    if (line.help) {
        std::cout << tandrel::helpText(tandrel::programFolder());
        return 0;
    }
    if (line.version) {
        const tandrel::IniFile settings(tandrel::settingsPath(tandrel::programFolder()));
        std::cout << tandrel::versionText(settings.readInteger("Allgemein", "Version", 1));
        return 0;
    }
    reportProgramFolderProblem();
    return tandrel::runHeadless(line, std::cout, std::cerr, isatty(STDOUT_FILENO) != 0,
                                terminalColumns());
}
