/*
 * Implements the timed lock as a flag under a mutex, and defines the process-wide lock and run
 * counter.
 */
#include "support/sharedflags.h"

namespace tandrel {

TimedLock InUse;
std::atomic<int32_t> NrThread{0};

void TimedLock::lock() {
    std::unique_lock guard(mutex_);
    released_.wait(guard, [this] { return !held_; });
    held_ = true;
}

bool TimedLock::try_lock() {
    std::lock_guard guard(mutex_);
    if (held_) return false;
    held_ = true;
    return true;
}

bool TimedLock::try_lock_for(std::chrono::milliseconds limit) {
    std::unique_lock guard(mutex_);
    if (!released_.wait_for(guard, limit, [this] { return !held_; })) return false;
    held_ = true;
    return true;
}

void TimedLock::unlock() {
    {
        // Clearing the flag under the mutex keeps a waiter from missing the release between its
        // check and its sleep.
        std::lock_guard guard(mutex_);
        held_ = false;
    }
    released_.notify_one();
}

void clearSharedFlags() {
    NrThread = 0;
}

}  // namespace tandrel
