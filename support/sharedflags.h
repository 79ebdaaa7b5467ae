#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace tandrel {

// Process-wide state shared by the log writer and the runs. Reset with start 1 clears it.
extern std::timed_mutex InUse;         // the log file's guard, held while one line is written
extern std::atomic<int32_t> NrThread;  // numbers the sync runs

void clearSharedFlags();

}  // namespace tandrel
