#pragma once

#include <string>

#include "session/sessionlayer.h"

namespace tandrel {

// What the session told the program before its windows existed.
struct SessionSetup {
    std::string xsmpAddress;     // the XSMP manager's, taken from the environment at start
    std::string restartProgram;  // the program as the session may start it again
};

// Connects the mechanisms this session offers to the layer: GNOME's session manager, else
// XSMP, else the desktop portal, to hold logout and shutdown; logind besides, for shutdowns
// started outside the session and for sleep. The desktop's own manager ends the session.
void connectSession(SessionLayer& layer, const SessionSetup& setup);

}  // namespace tandrel
