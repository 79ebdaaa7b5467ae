#include <malloc.h>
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
#include "support/settings.h"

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
void reportProgramFolderProblem() {
    const std::string problem = tandrel::prepareProgramFolder(tandrel::programFolder());
    if (!problem.empty()) std::cerr << "tandrel: " << problem << '\n';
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
    // Large blocks (listings, a run's sets of a million paths) always get pages of their own,
    // which go back to the system when freed. Left to itself, the allocator raises that limit
    // after the first such block is freed and keeps the freed ones, 6 MB in a million-file run.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    std::setlocale(LC_ALL, "");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (wantsDesktop(arguments)) return startDesktop(argv);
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
