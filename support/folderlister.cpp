/*
 * Hands one listing at a time to a single worker thread that is created once and then reused.
 * start() leaves the folder, the stop request and the destination under the mutex, work() takes
 * them, and into_ going back to null is what lets wait() return. Each start() needs its wait()
 * before the next one, as a second request would overwrite the first.
 */
#include "support/folderlister.h"

#include <system_error>

namespace tandrel {

FolderLister::~FolderLister() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void FolderLister::start(FileHandle folder, FolderListing& into, StopRequest stop) {
    {
        std::lock_guard lock(mutex_);
        folder_ = std::move(folder);
        stop_ = std::move(stop);
        into_ = &into;
    }
    if (!thread_.joinable() && !threadFailed_) {
        try {
            thread_ = std::thread([this] { work(); });
        } catch (const std::system_error&) {
            threadFailed_ = true;  // without a thread of its own, wait() lists
        }
    }
    changed_.notify_all();
}

int FolderLister::wait() {
    if (threadFailed_) {
        std::lock_guard lock(mutex_);
        // The listing runs here on the caller's thread; a repeated wait() finds into_ null and
        // gives 0.
        error_ = into_ ? into_->list(std::move(folder_), stop_) : 0;
        into_ = nullptr;
        return error_;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return into_ == nullptr; });
    return error_;
}

void FolderLister::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || into_ != nullptr; });
        if (stopping_) return;
        FolderListing* const into = into_;
        FileHandle folder = std::move(folder_);
        const StopRequest stop = std::move(stop_);
        // Unlocked while listing, so the destructor can set stopping_ meanwhile; its join still
        // lasts until the listing ends.
        lock.unlock();
        const int error = into->list(std::move(folder), stop);
        lock.lock();
        error_ = error;
        into_ = nullptr;
        changed_.notify_all();
    }
}

}  // namespace tandrel
