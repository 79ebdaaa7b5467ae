#include "support/autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/fileio.h"
#include "support/programfolder.h"

namespace tandrel {
namespace {

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The first executable named tandrel along the search path, or empty.
std::string findOnPath(const std::string& searchPath) {
    size_t start = 0;
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos) end = searchPath.size();
        const std::string folder = searchPath.substr(start, end - start);
        const std::string candidate = (folder.empty() ? "." : folder) + "/tandrel";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// A string value of a key: backslash and line breaks escaped, so that the value stays on its
// line.
std::string stringValue(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == '\t')
            escaped += "\\t";
        else
            escaped += c;
    }
    return escaped;
}

// An Exec argument: quoted when it holds a reserved character, then escaped once more for
// the string value of the key.
std::string execArgument(const std::string& argument) {
    const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string text;
    for (char c : argument) {
        if (c == '%') text += '%';
        if (c == '"' || c == '`' || c == '$' || c == '\\') text += '\\';
        text += c;
    }
    if (argument.find_first_of(reserved) != std::string::npos) text = '"' + text + '"';
    return stringValue(text);
}

// True when the program found as tandrel on the search path is this executable.
bool foundOnPath(const std::string& executable, const std::string& searchPath) {
    const std::string found = findOnPath(searchPath);
    return !found.empty() && sameFile(found, executable);
}

// TryExec makes the entry do nothing once the program is gone (the package removed).
std::string entryText(const std::string& executable, const std::string& searchPath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tandrel\n"
           "Comment=Ordnerpaare beim Anmelden abgleichen\n"
           "TryExec=" +
           autostartTryExec(executable, searchPath) +
           "\n"
           "Exec=" +
           autostartCommand(executable, searchPath) +
           "\n"
           "Icon=tandrel\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Writes through a temporary file, so that a half-written entry never starts anything.
int writeEntry(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".neu";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    FileHandle file(fd);
    int error = writeAll(file.fd(), text.data(), text.size());
    if (const int closed = file.close(); error == 0) error = closed;
    if (error == 0) error = replaceFile(temporary, path);
    if (error != 0) unlink(temporary.c_str());
    return error;
}

}  // namespace

std::string autostartEntryPath() {
    return xdgFolder("XDG_CONFIG_HOME", ".config") + "autostart/tandrel.desktop";
}

bool autostartEnabled() {
    return access(autostartEntryPath().c_str(), F_OK) == 0;
}

std::string autostartCommand(const std::string& executable, const std::string& searchPath) {
    if (foundOnPath(executable, searchPath)) return "tandrel Boot";
    return execArgument(executable) + " Boot";
}

std::string autostartTryExec(const std::string& executable, const std::string& searchPath) {
    if (foundOnPath(executable, searchPath)) return "tandrel";
    return stringValue(executable);
}

std::string enableAutostart(const std::string& executable) {
    const std::string path = autostartEntryPath();
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    int error = createMissingFolders(folder);
    const char* searchPath = std::getenv("PATH");
    if (error == 0) error = writeEntry(path, entryText(executable, searchPath ? searchPath : ""));
    if (error == 0) return {};
    return "Autostart-Eintrag " + path + " kann nicht geschrieben werden: " + errorText(error);
}

std::string disableAutostart() {
    const std::string path = autostartEntryPath();
    if (unlink(path.c_str()) == 0) return {};
    const int error = errno;
    if (error == ENOENT) return {};
    return "Autostart-Eintrag " + path + " kann nicht entfernt werden: " + errorText(error);
}

}  // namespace tandrel
