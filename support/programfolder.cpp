#include "support/programfolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tandrel {
namespace {

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// An absolute value of the variable, else empty: relative paths are not taken.
std::string absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return {};
    return value;
}

std::string homeFolder() {
    std::string home = absoluteVariable("HOME");
    if (!home.empty()) return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "/";
}

bool isFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string xdgFolder(const char* variable, const char* fallback) {
    const std::string named = absoluteVariable(variable);
    if (!named.empty()) return withSlash(named);
    return withSlash(withSlash(homeFolder()) + fallback);
}

int createMissingFolders(const std::string& folder) {
    const std::string named = withSlash(folder);
    for (size_t slash = named.find('/', 1); slash != std::string::npos;
         slash = named.find('/', slash + 1)) {
        if (mkdir(named.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

std::string executableFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "./";
    const std::string exe(buffer, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

std::string programFolder() {
    if (const char* home = std::getenv("TANDREL_HOME"); home && *home) return withSlash(home);
    const std::string own = executableFolder();
    if (isFile(own + "Main.sda")) return own;
    return xdgFolder("XDG_DATA_HOME", ".local/share") + "tandrel/";
}

std::string prepareProgramFolder(const std::string& folder) {
    const std::string named = withSlash(folder);
    if (const int error = createMissingFolders(named); error != 0)
        return "Programmordner " + named + " kann nicht angelegt werden: " + std::strerror(error);
    struct stat st {};
    if (stat(named.c_str(), &st) != 0)
        return "Programmordner " + named + " fehlt: " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "Programmordner " + named + " ist kein Ordner";
    if (access(named.c_str(), W_OK | X_OK) != 0)
        return "Programmordner " + named + " ist nicht beschreibbar: " + std::strerror(errno);
    return {};
}

}  // namespace tandrel
