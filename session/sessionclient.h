#pragma once

#include <functional>
#include <string>

#include "jobs/sessionend.h"

namespace tandrel {

// What a desktop's session manager said to the program's request to end the session.
enum class EndAnswer { NoManager, Taken, Refused };

// What the program does when a mechanism speaks. Set by the program; called on the GUI
// thread.
struct SessionEvents {
    // The session or the machine is about to end. True: it may end at once. False: runs
    // that hold it are going; a mechanism that can hold or delay keeps the end back until
    // setHolding(false). The answer of a mechanism with HoldReach::None is only reported.
    std::function<bool(HoldReach reach)> queryEnd;
    // The session ends now (the manager's final word): save and end the program.
    std::function<void()> endNow;
    // The announced end does not come after all (cancelled by the user or by another program,
    // a shutdown called off); not said for a cancel the program itself asked for.
    std::function<void()> endCancelled;
    // The machine has woken from sleep.
    std::function<void()> wokeUp;
    // A line for the program's log (level, text).
    std::function<void(int, const std::string&)> log;
};

// One mechanism by which the session announces its end; made only when the session offers
// it.
class SessionClient {
public:
    virtual ~SessionClient() = default;
    // Shown to the user: which mechanism this is, e.g. "XSMP (ksmserver)".
    virtual std::string name() const = 0;
    virtual HoldReach reach() const = 0;
    // Runs that hold the session end began (true) or all ended (false): take or let go of
    // an inhibition, release a delayed end.
    virtual void setHolding(bool holding) = 0;
    // Asks the session's manager to end the session in this way; false when this mechanism
    // cannot or the manager refused (the reason is logged).
    virtual bool requestEnd(SessionEndMode) { return false; }
};

}  // namespace tandrel
