/*
 * Turns the arguments of a start into a boot flag, a job file path or an error text, at most one
 * of them, and builds the lines that hand a start over to the running program. The first rule that
 * applies decides.
 */
#include "ui/desktoparguments.h"

#include <filesystem>
#include <system_error>

namespace tandrel {

DesktopArguments parseDesktopArguments(const std::vector<std::string>& arguments) {
    DesktopArguments parsed;
    if (arguments.empty()) return parsed;
    if (arguments.size() > 1) {
        parsed.error = "tandrel-desktop: nur ohne Argument, mit Boot oder mit einer Vorgangsdatei";
        return parsed;
    }
    // Compared before the file test, so a job file of that name has to be given as "./Boot".
    if (arguments[0] == "Boot") {
        parsed.boot = true;
        return parsed;
    }
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(arguments[0], error);
    if (error || !std::filesystem::is_regular_file(path, error)) {
        parsed.error = "tandrel-desktop: Vorgangsdatei nicht gefunden: " + arguments[0];
        return parsed;
    }
    // The running program takes one line per message: a path with a line break is no path.
    if (arguments[0].find_first_of("\r\n") != std::string::npos) {
        parsed.error = "tandrel-desktop: Zeilenumbruch im Pfad: " + arguments[0];
        return parsed;
    }
    // Resolves dots by text alone, without following links: "/a/b/../c" becomes "/a/c".
    parsed.jobFile = path.lexically_normal().string();
    return parsed;
}

std::vector<std::string> runningProgramRequests(const std::string& jobFile) {
    if (jobFile.empty()) return {"zeigen"};
    return {"oeffnen " + jobFile, "zeigen"};
}

}  // namespace tandrel
