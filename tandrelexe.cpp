#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "headless/commandline.h"
#include "headless/headlessrun.h"
#include "support/fileio.h"
#include "support/programfolder.h"
#include "support/programstart.h"
#include "support/settings.h"

namespace {

int terminalColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// No arguments, the single argument "Boot", or a single job file to open: the desktop
// program.
bool wantsDesktop(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return true;
    return arguments.size() == 1 && !arguments[0].empty() && arguments[0][0] != '-';
}

// The desktop program is a program of its own beside this one: a run from the command line
// then never loads the widget libraries, which would cost it more memory than its largest
// folder listing and a noticeable part of a short run's time.
int startDesktop(char** argv) {
#ifdef TANDREL_WITH_UI
    const std::string desktop = tandrel::executableFolder() + "tandrel-desktop";
    execv(desktop.c_str(), argv);
    std::cerr << "tandrel: Oberfläche nicht gestartet: " << desktop << " ("
              << tandrel::errorText(errno) << ")\n";
#else
    (void)argv;
    std::cerr << "tandrel: ohne Oberfläche gebaut; tandrel --run VORGANGSDATEI\n";
#endif
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    tandrel::returnLargeBlocksWhenFreed();
    std::setlocale(LC_ALL, "");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (wantsDesktop(arguments)) return startDesktop(argv);
    const tandrel::CommandLine line = tandrel::parseCommandLine(arguments);
    if (!line.error.empty()) {
        std::cerr << line.error << '\n' << tandrel::usageText() << "\nMehr mit: tandrel --help\n";
        return 2;
    }
    if (line.help) {
        std::cout << tandrel::helpText(tandrel::programPlaces());
        return 0;
    }
    if (line.version) {
        const tandrel::IniFile settings(tandrel::settingsPath(tandrel::programPlaces().settings));
        std::cout << tandrel::versionText(settings.readInteger("Allgemein", "Version", 1));
        return 0;
    }
    tandrel::reportProgramFolderProblem(std::cerr);
    return tandrel::runHeadless(line, std::cout, std::cerr, isatty(STDERR_FILENO) != 0,
                                terminalColumns());
}
