#pragma once

#include <string>

namespace tandrel::test {

// Counts the renames onto a file's name from the moment it is made: each is one replace of
// the file as the ini writer does it (a temporary file renamed over the old one).
class ReplaceWatch {
public:
    explicit ReplaceWatch(const std::string& path);
    ~ReplaceWatch();
    ReplaceWatch(const ReplaceWatch&) = delete;
    ReplaceWatch& operator=(const ReplaceWatch&) = delete;

    // The replaces so far; -1 when the folder could not be watched.
    int replaces();

private:
    int fd_ = -1;
    std::string name_;
    int count_ = 0;
};

}  // namespace tandrel::test
