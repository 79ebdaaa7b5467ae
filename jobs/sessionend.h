#pragma once

namespace tandrel {

enum class SessionEndMode { Herunterfahren = 0, Neustart = 1, Abmelden = 2 };

// Ends the desktop session. The program's implementation asks the system; tests record.
class SessionEnd {
public:
    virtual ~SessionEnd() = default;
    virtual void endSession(SessionEndMode mode) = 0;
};

}  // namespace tandrel
