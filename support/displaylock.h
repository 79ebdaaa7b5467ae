#pragma once

#include <functional>
#include <string>

#include "support/guard.h"
#include "support/logwriter.h"

namespace tandrel {

// The display lock SperreAusg with its text SperreAusgText. Every step writes its level-9
// lines through the log with the caller's prefix: "Vergl[n]: " for a run, "Liste: " for
// the dispatcher, "Haupt: " for the job display, "Vergl: " for the main window.
class DisplayLock {
public:
    explicit DisplayLock(LogWriter& log, GuardWait wait = {});

    // Waits up to 50 sleeps, then takes the lock even though it is still held.
    void take(const std::string& prefix, const std::string& text);
    void release(const std::string& prefix);
    // Between the phases of a run: release, let the caller's thread handle its pending
    // events, take again and only then name the new text.
    void handOver(const std::string& prefix, const std::string& text,
                  const std::function<void()>& processPendingEvents);

    static constexpr int kMaxWaits = 50;

private:
    int wait();

    LogWriter& log_;
    GuardWait wait_;
};

}  // namespace tandrel
