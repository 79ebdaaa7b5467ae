#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "support/guard.h"

namespace tandrel {

// Process-wide state shared by the log writer, the runs, the dispatcher and the windows.
// Reset with start 1 clears it.
extern GuardFlag InUse;                // log file guard
extern GuardFlag VerzU;                // path-shortening guard
extern GuardFlag SperreAusg;           // display lock
extern std::atomic<int32_t> NrThread;  // numbers the sync runs

// What the holder of the display lock is doing.
std::string SperreAusgText();
void setSperreAusgText(const std::string& text);

void clearSharedFlags();

}  // namespace tandrel
