/*
 * Decides in which folders the program keeps its settings, state, runtime files, jobs and data,
 * and creates those that must be writable. programPlaces takes a chosen folder first, then the
 * earlier folder while earlierFolderInUse holds, and else the XDG places; earlierFolderPending
 * repeats the same tests so that the two agree. Nothing is cached: environment and disk are read
 * again on a call, so the answer can change once files have moved. Names are appended to folders
 * directly, which is why the trailing slash from withSlash matters.
 */
#include "support/programfolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "support/fileio.h"

namespace tandrel {
namespace {

// Leaves a path that already ends in a slash as it is, so it can be applied twice; an empty one
// becomes "/".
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
    // Without a usable HOME the user database answers, and the root folder when that has no entry
    // either.
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "/";
}

bool isFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Uses lstat, so a symbolic link counts even when its target is missing; isFile follows links and
// wants a regular file. The folder must end in a slash.
bool holds(const std::string& folder, const char* name) {
    struct stat st {};
    return lstat((folder + name).c_str(), &st) == 0;
}

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs text with $HOME replaced; empty when
// the line is missing.
std::string documentsEntry(const std::string& text, const std::string& home) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // The key must start the line, so a line commented out with "#" is passed over. The first
        // match decides.
        if (line.compare(0, key.size(), key) != 0) continue;
        line = line.substr(key.size());
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            line = line.substr(1, line.size() - 2);
        // With the home "/home/a", the entry "$HOME/Dokumente" becomes "/home/a/Dokumente". Other
        // variables are not replaced, and documentsFolder drops a result that is not absolute.
        if (line.compare(0, 5, "$HOME") == 0) line = home + line.substr(5);
        return line;
    }
    return {};
}

// The earlier folder is still the program's while it holds settings or memories and the
// XDG places hold neither: it has not been moved yet, or moving it failed.
bool earlierFolderInUse(const std::string& earlier, const ProgramPlaces& xdg) {
    if (!holds(earlier, "Main.sda") && !holds(earlier, "Laeufe")) return false;
    return !holds(xdg.settings, "Main.sda") && !holds(xdg.state, "Laeufe");
}

}  // namespace

// TANDREL_HOME, or the executable's folder when it holds a Main.sda; else empty.
std::string chosenFolder() {
    if (const char* home = std::getenv("TANDREL_HOME"); home && *home) return withSlash(home);
    const std::string own = executableFolder();
    if (isFile(own + "Main.sda")) return own;
    return {};
}

std::string xdgFolder(const char* variable, const char* fallback) {
    const std::string named = absoluteVariable(variable);
    if (!named.empty()) return withSlash(named);
    return withSlash(withSlash(homeFolder()) + fallback);
}

std::string documentsFolder() {
    const std::string home = homeFolder();
    std::string text;
    if (readRegularFile(xdgFolder("XDG_CONFIG_HOME", ".config") + "user-dirs.dirs", text) != 0)
        return {};
    const std::string named = documentsEntry(text, home);
    // Both sides get their slash first, so "/home/a" and "/home/a/" compare equal. user-dirs names
    // the home folder itself where a folder is switched off.
    if (named.empty() || named[0] != '/' || withSlash(named) == withSlash(home)) return {};
    return withSlash(named);
}

std::string earlierProgramFolder() {
    return xdgFolder("XDG_DATA_HOME", ".local/share") + "tandrel/";
}

ProgramPlaces xdgPlaces() {
    ProgramPlaces places;
    places.settings = xdgFolder("XDG_CONFIG_HOME", ".config") + "tandrel/";
    places.state = xdgFolder("XDG_STATE_HOME", ".local/state") + "tandrel/";
    const std::string runtime = absoluteVariable("XDG_RUNTIME_DIR");
    // The runtime variable has no default folder of its own, so the state folder stands in.
    places.runtime = runtime.empty() ? places.state : withSlash(runtime) + "tandrel/";
    const std::string documents = documentsFolder();
    places.jobs = (documents.empty() ? withSlash(homeFolder()) : documents) + "Tandrel/";
    places.data = earlierProgramFolder();
    return places;
}

ProgramPlaces programPlaces() {
    // The single string converts to ProgramPlaces through its constructor, which sets all five
    // places to that folder; the return of xdg.data below works the same way.
    if (const std::string one = chosenFolder(); !one.empty()) return one;
    const ProgramPlaces xdg = xdgPlaces();
    if (earlierFolderInUse(xdg.data, xdg)) return xdg.data;
    return xdg;
}

bool earlierFolderPending() {
    if (!chosenFolder().empty()) return false;
    const ProgramPlaces xdg = xdgPlaces();
    return earlierFolderInUse(xdg.data, xdg);
}

int createMissingFolders(const std::string& folder) {
    const std::string named = withSlash(folder);
    // Starts behind a leading slash and makes one level per slash: "/a/b/" gives "/a", then
    // "/a/b". The slash added above is what gets the last level made.
    for (size_t slash = named.find('/', 1); slash != std::string::npos;
         slash = named.find('/', slash + 1)) {
        // EEXIST also comes when a plain file has the name, so a return of 0 does not prove that
        // the last level is a folder; prepareProgramFolder checks that itself.
        if (mkdir(named.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

std::string executableFolder() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "./";
    const std::string exe(buffer, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

std::string prepareProgramFolder(const std::string& folder) {
    const std::string named = withSlash(folder);
    if (const int error = createMissingFolders(named); error != 0)
        return "Programmordner " + named + " kann nicht angelegt werden: " + std::strerror(error);
    struct stat st {};
    if (stat(named.c_str(), &st) != 0)
        return "Programmordner " + named + " fehlt: " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "Programmordner " + named + " ist kein Ordner";
    // Creating files in a folder takes search permission as well as write permission, hence both
    // flags.
    if (access(named.c_str(), W_OK | X_OK) != 0)
        return "Programmordner " + named + " ist nicht beschreibbar: " + std::strerror(errno);
    return {};
}

std::string prepareProgramPlaces(const ProgramPlaces& places) {
    // The jobs and data folders are not created or checked here. The first problem ends the loop,
    // so later folders may not exist yet.
    for (const std::string* folder : {&places.settings, &places.state, &places.runtime}) {
        if (std::string problem = prepareProgramFolder(*folder); !problem.empty()) return problem;
    }
    return {};
}

}  // namespace tandrel
