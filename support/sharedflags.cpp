#include "support/sharedflags.h"

#include <mutex>

namespace tandrel {

GuardFlag InUse;
GuardFlag VerzU;
GuardFlag SperreAusg;
std::atomic<int32_t> NrThread{0};

namespace {
// The text belongs to the display lock, but a taker that gave up waiting may write it while
// the holder still runs, so the string itself needs its own short-lived mutex.
std::mutex textMutex;
std::string text;
}  // namespace

std::string SperreAusgText() {
    std::lock_guard lock(textMutex);
    return text;
}

void setSperreAusgText(const std::string& value) {
    std::lock_guard lock(textMutex);
    text = value;
}

void clearSharedFlags() {
    NrThread = 0;
    InUse = false;
    VerzU = false;
    SperreAusg = false;
}

}  // namespace tandrel
