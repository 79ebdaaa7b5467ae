#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "support/folderlisting.h"

namespace tandrel {

// Lists one folder on a thread of its own while the caller lists another: a walk that lists
// both sides of each level is as fast as the slower side, not the sum of both. The thread
// starts with the first listing and ends with the lister.
class FolderLister {
public:
    FolderLister() = default;
    FolderLister(const FolderLister&) = delete;
    FolderLister& operator=(const FolderLister&) = delete;
    ~FolderLister();

    // Starts listing the open folder into `into`, which the caller leaves alone until wait().
    // The stop request is asked on the lister's thread while the listing runs.
    void start(FileHandle folder, FolderListing& into, StopRequest stop = {});
    // The error of the listing started last, as FolderListing::list gives it.
    int wait();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    bool threadFailed_ = false;
    bool stopping_ = false;
    // The listing asked for; into_ is set while it is open and cleared when done.
    FileHandle folder_;
    StopRequest stop_;
    FolderListing* into_ = nullptr;
    int error_ = 0;
};

}  // namespace tandrel
