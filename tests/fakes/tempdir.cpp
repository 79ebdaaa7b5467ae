/*
 * Gives tests a throw-away folder, small file helpers and child processes, with or without root's
 * rights. The folder's path also goes into the environment of the whole process, which holds that
 * of the folder made last. The child helpers build on each other: the unprivileged one is the
 * plain one with a drop of rights before the body.
 */
#include "tests/fakes/tempdir.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tandrel::test {

TempDir::TempDir() {
    // mkdtemp writes the real name over the X's in this string, so pattern is the folder's path
    // afterwards.
    std::string pattern = std::filesystem::temp_directory_path().string() + "/tandrel-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern + "/";
    chmod(pattern.c_str(), 0777);  // the unprivileged child must reach into it
    setenv("TANDREL_HOME", path_.c_str(), 1);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    unsetenv("TANDREL_HOME");
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> logTexts(const std::string& path) {
    std::vector<std::string> result;
    const std::string text = readFile(path);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // A line ending in "/(2)kopiert" gives "(2)kopiert"; a line without "/(" is left out.
        const size_t level = line.find("/(");
        if (level != std::string::npos) result.push_back(line.substr(level + 1));
        start = end + 2;
    }
    return result;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself, so a dangling symbolic link exists too.
    return lstat(path.c_str(), &st) == 0;
}

void setMtime(const std::string& path, time_t seconds) {
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

bool allocatedFile(const std::string& path, int64_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool made = posix_fallocate(fd, 0, size) == 0;
    // close stands first so that the descriptor is closed even when the allocation failed.
    return close(fd) == 0 && made;
}

int runInChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    // _exit runs no destructors or exit handlers, so the child's copy of a TempDir doesn't remove
    // the parent's folder. The parent sees only the low 8 bits of the result.
    if (pid == 0) _exit(body());
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int runAsNobody(const std::function<int()>& body) {
    return runInChild([&] {
        const uid_t nobody = 65534;
        // The user id goes last: once root is given up, the groups could no longer be changed.
        if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
            setresuid(nobody, nobody, nobody) != 0)
            return 99;
        return body();
    });
}

void giveToNobody(const std::string& path) {
    const uid_t nobody = 65534;
    lchown(path.c_str(), nobody, nobody);
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        lchown(it->path().c_str(), nobody, nobody);
}

}  // namespace tandrel::test
