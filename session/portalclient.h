#pragma once

#include <QDBusConnection>
#include <memory>
#include <string>

#include "session/sessionclient.h"

namespace tandrel {

// Watches the session's state through the desktop portal's Inhibit interface (version 3 and
// later); nullptr (and why, one German line) when the portal is not on the bus or too old.
std::unique_ptr<SessionClient> connectPortal(const QDBusConnection& sessionBus,
                                             SessionEvents& events, std::string& why);

}  // namespace tandrel
