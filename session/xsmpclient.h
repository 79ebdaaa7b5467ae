#pragma once

#include <memory>
#include <string>

#include "session/sessionclient.h"

namespace tandrel {

// Reads and clears SESSION_MANAGER, so that Qt's platform plugin does not register the
// program as a second client; called before the QApplication is made. Empty: none.
std::string takeSessionManagerAddress();

// Connects to the XSMP manager at address; nullptr with why (German, one line) when there is
// none or it refuses. restartProgram: absolute path of the program, registered as the
// restart command. events outlives the client.
std::unique_ptr<SessionClient> connectXsmp(const std::string& address,
                                           const std::string& restartProgram, SessionEvents& events,
                                           std::string& why);

}  // namespace tandrel
