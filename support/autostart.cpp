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
    std::string escaped;
    for (char c : text) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

std::string entryText(const std::string& command) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tandrel\n"
           "Comment=Ordnerpaare beim Anmelden abgleichen\n"
           "Exec=" +
           command +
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
    const std::string found = findOnPath(searchPath);
    if (!found.empty() && sameFile(found, executable)) return "tandrel Boot";
    return execArgument(executable) + " Boot";
}

std::string enableAutostart(const std::string& executable) {
    const std::string path = autostartEntryPath();
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    int error = createMissingFolders(folder);
    const char* searchPath = std::getenv("PATH");
    if (error == 0)
        error =
            writeEntry(path, entryText(autostartCommand(executable, searchPath ? searchPath : "")));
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
