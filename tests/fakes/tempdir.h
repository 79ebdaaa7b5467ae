#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tandrel::test {

// A fresh folder below the system's temporary folder, removed with everything in it at the
// end. TANDREL_HOME points at it while it lives.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder with a trailing "/".
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
bool fileExists(const std::string& path);
// The lines of a log file without date and tag: "(level)text".
std::vector<std::string> logTexts(const std::string& path);
void setMtime(const std::string& path, time_t seconds);
// A file of size bytes (zeros) that the file system holds as allocated, not as a hole, without
// their being written: a copy reads every byte of it. False when it could not be made.
bool allocatedFile(const std::string& path, int64_t size);

// Runs body in a child process and returns its exit code (the body's result), or -1.
int runInChild(const std::function<int()>& body);
// Runs body in a child process that has dropped to the unprivileged user nobody, and
// returns the child's exit code (the body's result), or -1 when it could not run.
int runAsNobody(const std::function<int()>& body);
// Hands path and everything below it to nobody, so that a child run as nobody acts there
// as an owner would.
void giveToNobody(const std::string& path);

}  // namespace tandrel::test
