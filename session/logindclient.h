#pragma once

#include <QDBusConnection>
#include <memory>
#include <string>

#include "session/sessionclient.h"

namespace tandrel {

// Delays shutdown and sleep through logind's delay locks on the given system bus; nullptr
// (and why, one German line) when logind is not on it or gives no locks.
std::unique_ptr<SessionClient> connectLogind(const QDBusConnection& systemBus,
                                             SessionEvents& events, std::string& why);

}  // namespace tandrel
