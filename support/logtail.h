#pragma once

#include <sys/types.h>

#include <string>

#include "support/fileio.h"

namespace tandrel {

// Follows the log file as it grows. Each read gives only the lines appended since the last
// one and never takes the log guard: the log is only ever appended to, and a line still
// being written is held back until its end is there. When the path names another file
// (rotated, replaced) or the file got shorter, the read starts over with the whole file
// the path names now.
class LogTail {
public:
    explicit LogTail(std::string path) : path_(std::move(path)) {}

    struct Read {
        int error = 0;           // 0, or the errno of the failed open or read
        bool restarted = false;  // bytes are the whole file, not an addition
        std::string bytes;       // whole lines
    };
    Read readNew();

private:
    int reopen(Read& read);

    std::string path_;
    FileHandle file_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t offset_ = 0;  // read so far, the held-back partial line included
    std::string partial_;
};

}  // namespace tandrel
