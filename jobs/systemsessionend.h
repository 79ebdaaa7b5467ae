#pragma once

#include "jobs/sessionend.h"

namespace tandrel {

// Ends the desktop session through systemd: power off, reboot, or end the login session.
// Only the program entry links it; no test ever may.
class SystemSessionEnd : public SessionEnd {
public:
    void endSession(SessionEndMode mode) override;
};

}  // namespace tandrel
