#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tandrel {

// A lock that a taker may wait for with a time limit. Built on a mutex and a condition
// variable, which every thread checker understands; the mutex is held only to change the
// flag, never while the lock is held.
class TimedLock {
public:
    void lock();
    bool try_lock();
    bool try_lock_for(std::chrono::milliseconds limit);
    void unlock();

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
};

// Process-wide state shared by the log writer and the runs. Reset with start 1 clears it.
extern TimedLock InUse;                // the log file's guard, held while one line is written
extern std::atomic<int32_t> NrThread;  // numbers the sync runs

void clearSharedFlags();

}  // namespace tandrel
