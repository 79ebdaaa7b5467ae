#pragma once

#include <QDBusConnection>
#include <memory>
#include <string>

#include "session/sessionclient.h"

namespace tandrel {

// Registers with GNOME's session manager; nullptr (and why, one German line) when it is not
// on the bus or refuses.
std::unique_ptr<SessionClient> connectGnomeSession(const QDBusConnection& sessionBus,
                                                   SessionEvents& events, std::string& why);

}  // namespace tandrel
