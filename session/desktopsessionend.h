#pragma once

#include <QDBusConnection>
#include <functional>
#include <string>

#include "jobs/sessionend.h"
#include "session/sessionclient.h"

namespace tandrel {

using SessionLog = std::function<void(int, const std::string&)>;

// Asks the desktop's own session manager (GNOME, KDE, XFCE) to end the session; an error
// answer is logged.
EndAnswer requestEndFromDesktop(const QDBusConnection& sessionBus, SessionEndMode mode,
                                const SessionLog& log);

// The same, from GNOME's session manager only.
bool requestEndFromGnome(const QDBusConnection& sessionBus, SessionEndMode mode,
                         const SessionLog& log);

// Sends a request to end the session with a short bounded wait: an error answer is logged
// and false; no answer within the wait counts as sent.
bool sendEndRequest(const QDBusConnection& bus, const QDBusMessage& call,
                    const std::string& manager, SessionEndMode mode, const SessionLog& log);

}  // namespace tandrel
