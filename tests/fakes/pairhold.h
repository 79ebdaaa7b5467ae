#pragma once

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>

#include <filesystem>
#include <string>

#include "engine/runmemory.h"
#include "support/fileio.h"

namespace tandrel::test {

// Holds a pair's run lock as another run of it would: a run of the pair waits while it lives.
class PairHold {
public:
    PairHold(const std::string& programFolder, const std::string& jobFile, const std::string& von,
             const std::string& nach, int32_t art) {
        char absolute[PATH_MAX];
        const std::string job = realpath(jobFile.c_str(), absolute) ? absolute : jobFile;
        const std::string memory = runMemoryFile(programFolder, runMemoryKey(job, von, nach, art));
        std::filesystem::create_directories(std::filesystem::path(memory).parent_path());
        lock_ = FileHandle(open(runLockFile(memory).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        held_ = lock_.isOpen() && flock(lock_.fd(), LOCK_EX | LOCK_NB) == 0;
    }
    bool held() const { return held_; }
    void release() { lock_.close(); }

private:
    FileHandle lock_;
    bool held_ = false;
};

}  // namespace tandrel::test
