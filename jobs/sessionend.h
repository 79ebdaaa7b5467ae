#pragma once

namespace tandrel {

enum class SessionEndMode { Herunterfahren = 0, Neustart = 1, Abmelden = 2 };

// How far the mechanism that announces a session end can keep it from ending.
enum class HoldReach {
    Holds,    // the end waits until the program lets it go (or the user overrides it)
    Bounded,  // the end waits a limited time only (a delay lock, a manager's patience)
    None,     // the end is announced but cannot be held
};

// Ends the desktop session. The program's implementation asks the session manager; tests
// record.
class SessionEnd {
public:
    virtual ~SessionEnd() = default;
    virtual void endSession(SessionEndMode mode) = 0;
};

}  // namespace tandrel
