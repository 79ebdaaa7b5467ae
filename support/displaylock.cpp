/*
 * Takes and releases the shared flag SperreAusg and logs who holds it. The text in SperreAusgText
 * belongs to the flag: it is replaced only after the flag is taken, so until then it names the
 * previous holder.
 */
#include "support/displaylock.h"

#include "support/sharedflags.h"

namespace tandrel {

DisplayLock::DisplayLock(LogWriter& log, GuardWait wait) : log_(log), wait_(std::move(wait)) {}

int DisplayLock::wait() {
    return takeGuard(SperreAusg, wait_, kMaxWaits);
}

void DisplayLock::take(const std::string& prefix, const std::string& text) {
    const int waits = wait();
    // Logged before the new text is set, so that the line names the holder that was waited for.
    if (waits > 0)
        log_.MainLog(
            9, prefix + "===> Sperre: " + std::to_string(waits) + " wegen " + SperreAusgText());
    setSperreAusgText(text);
    if (log_.logs(9)) log_.MainLog(9, prefix + "Sperre errichtet: " + text);
}

void DisplayLock::release(const std::string& prefix) {
    // The text is read while the flag is still held, before another taker can replace it.
    if (log_.logs(9)) log_.MainLog(9, prefix + "Sperre beendet: " + SperreAusgText());
    releaseGuard(SperreAusg);
}

void DisplayLock::handOver(const std::string& prefix, const std::string& text,
                           const std::function<void()>& processPendingEvents) {
    release(prefix);
    if (processPendingEvents) processPendingEvents();
    const int waits = wait();
    log_.MainLog(9, prefix + "Sperre errichtet: " + SperreAusgText());
    if (waits > 0)
        log_.MainLog(
            9, prefix + "===> Sperre: " + std::to_string(waits) + " wegen " + SperreAusgText());
    setSperreAusgText(text);
}

}  // namespace tandrel
