/*
 * Picks at most one mechanism to hold the session, adds logind beside it and registers the
 * desktop's manager as the first way to end the session.
 */
#include "session/sessionsetup.h"

#include <QDBusConnection>

#include "session/desktopsessionend.h"
#include "session/gnomeclient.h"
#include "session/logindclient.h"
#include "session/portalclient.h"
#include "session/xsmpclient.h"

namespace tandrel {
namespace {

// A mechanism the session does not offer is normal; why is logged for the curious.
std::unique_ptr<SessionClient> offered(std::unique_ptr<SessionClient> client,
                                       const std::string& why, const SessionEvents& events) {
    // why is taken by reference on purpose: the connect call in the same argument list fills it,
    // and it is read only here, after all arguments are evaluated.
    if (!client && events.log) events.log(9, "Sitzung: " + why);
    return client;
}

}  // namespace

void connectSession(SessionLayer& layer, const SessionSetup& setup) {
    SessionEvents& events = layer.events();
    const QDBusConnection sessionBus = QDBusConnection::sessionBus();
    std::string why;
    std::unique_ptr<SessionClient> holder =
        offered(connectGnomeSession(sessionBus, events, why), why, events);
    if (!holder && !setup.xsmpAddress.empty())
        holder =
            offered(connectXsmp(setup.xsmpAddress, setup.restartProgram, events, why), why, events);
    if (!holder) holder = offered(connectPortal(sessionBus, events, why), why, events);
    // Added before logind, so its requestEnd() is tried first; a null holder is dropped by add().
    layer.add(std::move(holder));
    layer.add(offered(connectLogind(QDBusConnection::systemBus(), events, why), why, events));
    layer.addEnder([sessionBus, log = events.log](SessionEndMode mode) {
        return requestEndFromDesktop(sessionBus, mode, log);
    });
}

}  // namespace tandrel
