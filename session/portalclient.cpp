/*
 * Learns over D-Bus that the session is about to end and keeps logout back while runs are going.
 * connectPortal() checks that the portal is present and new enough, subscribes to its state signal
 * and only then asks for a monitor. From there stateChanged() leads: a query goes to the program
 * through SessionEvents, and a "not yet" makes inhibition_ hold. setHolding() moves the same
 * inhibition_ from the program's side, so both routes share one hold, which calls back into
 * inhibit() and close(). A failed call is logged and leaves the client in use.
 */
#include "session/portalclient.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QObject>

#include "session/dbuscall.h"
#include "session/heldinhibition.h"

namespace tandrel {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
// One bit of the portal's flag word; the bits for suspend and idle stay unset, so only logout is
// kept back. It is a uint because the D-Bus argument is unsigned: a plain int would be marshalled
// as a signed one.
constexpr uint kInhibitLogout = 1;
constexpr uint kNeededVersion = 3;
enum SessionState : uint { kRunning = 1, kQueryEnd = 2, kEnding = 3 };

QDBusMessage inhibitCall(const char* method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInhibit, QString::fromLatin1(method));
}

QString pathText(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// Nested dictionaries arrive still marshalled in a QDBusArgument, from which toMap() would give an
// empty map, so they are unpacked first. A missing argument gives an empty map, and lookups in it
// then yield invalid values.
QVariantMap vardict(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

class PortalClient : public SessionClient {
public:
    PortalClient(const QDBusConnection& bus, SessionEvents& events)
        : bus_(bus),
          events_(events),
          inhibition_([this] { inhibit(); }, [this](const QVariant& h) { close(h); }) {}

    // Lets go in the destructor's body, while bus_, events_ and context_ still exist: the release
    // runs through close(), which uses them.
    ~PortalClient() override { inhibition_.want(false); }

    bool listen() {
        return subscribe(bus_, kService, kPath, kInhibit, QStringLiteral("StateChanged"), &context_,
                         [this](const QDBusMessage& m) { stateChanged(m); });
    }

    void createMonitor() {
        const QString token = QStringLiteral("tandrel_monitor");
        // The answer comes as the request's Response signal, so listen before asking.
        subscribe(bus_, kService, requestPath(token), kRequest, QStringLiteral("Response"),
                  &context_, [this](const QDBusMessage& m) { monitorResponse(m); });
        QDBusMessage call = inhibitCall("CreateMonitor");
        call << QString()
             << QVariantMap{{QStringLiteral("handle_token"), token},
                            {QStringLiteral("session_handle_token"), token}};
        callAsync(bus_, call, &context_, [this](const QDBusMessage& reply) {
            if (isError(reply))
                events_.log(
                    1, "Sitzung: Desktop-Portal überwacht die Sitzung nicht: " + errorText(reply));
        });
    }

    std::string name() const override { return "Desktop-Portal"; }
    HoldReach reach() const override { return HoldReach::Holds; }
    void setHolding(bool holding) override { inhibition_.want(holding); }

private:
    // Works out the path the portal will give the request, from the unique bus name and the token,
    // so that it can be listened to before the request exists. The name ":1.42" loses its colon
    // and becomes "1_42", which gives
    // /org/freedesktop/portal/desktop/request/1_42/tandrel_monitor.
    QString requestPath(const QString& token) const {
        QString sender = bus_.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    }

    void monitorResponse(const QDBusMessage& message) {
        const uint code = message.arguments().value(0).toUInt();
        // Any code but 0 means there is no monitor. That is only logged: setHolding() still
        // reaches inhibition_ without one.
        if (code != 0) {
            events_.log(1, "Sitzung: Desktop-Portal lehnt die Überwachung ab (Antwort " +
                               std::to_string(code) + ")");
            return;
        }
        const QVariantMap results = vardict(message.arguments().value(1));
        events_.log(4, "Sitzung: Desktop-Portal überwacht die Sitzung (" +
                           pathText(results.value(QStringLiteral("session_handle"))).toStdString() +
                           ")");
    }

    void stateChanged(const QDBusMessage& message) {
        const QString session = pathText(message.arguments().value(0));
        const QVariantMap state = vardict(message.arguments().value(1));
        const uint sessionState = state.value(QStringLiteral("session-state")).toUInt();
        events_.log(9, "Sitzung: Desktop-Portal meldet Zustand " + std::to_string(sessionState));
        // Back to running after a query: the end was called off.
        if (sessionState == kRunning && lastState_ == kQueryEnd && events_.endCancelled)
            events_.endCancelled();
        // Updated after the comparison above, which needs the previous state: 2 then 1 reports a
        // cancelled end, 3 then 1 or 1 then 1 does not. A signal without a state reads as 0, which
        // raises no event but still replaces the previous state.
        lastState_ = sessionState;
        if (sessionState == kQueryEnd) queryEnd(session);
        if (sessionState == kEnding) {
            events_.log(4, "Sitzung: Desktop-Portal meldet das Ende der Sitzung");
            events_.endNow();
        }
    }

    // The answer goes out whether or not the program agrees, since it only acknowledges the query;
    // what keeps the session open is the inhibition. It is therefore wanted before the answer is
    // sent.
    void queryEnd(const QString& session) {
        if (!events_.queryEnd(HoldReach::Holds)) {
            inhibition_.want(true);
            events_.log(4, "Sitzung: Desktop-Portal: Abmelden angehalten, bis die Läufe enden");
        }
        QDBusMessage answer = inhibitCall("QueryEndResponse");
        answer << QVariant::fromValue(QDBusObjectPath(session));
        callAsync(bus_, answer, &context_, [this](const QDBusMessage& reply) {
            if (isError(reply))
                events_.log(
                    1, "Sitzung: Desktop-Portal nimmt die Antwort nicht an: " + errorText(reply));
        });
    }

    void inhibit() {
        QDBusMessage call = inhibitCall("Inhibit");
        call << QString() << kInhibitLogout
             << QVariantMap{{QStringLiteral("reason"), kInhibitReason}};
        callAsync(bus_, call, &context_, [this](const QDBusMessage& reply) {
            // A reply without arguments counts as a failure too: there would be no handle to close
            // later. Each answer ends in either failed() or taken(), which tells inhibition_ how
            // its request went.
            if (isError(reply) || reply.arguments().isEmpty()) {
                events_.log(1, "Sitzung: Desktop-Portal lässt das Abmelden nicht anhalten: " +
                                   errorText(reply));
                inhibition_.failed();
                return;
            }
            inhibition_.taken(pathText(reply.arguments().first()));
        });
    }

    // The handle is the request path that inhibit() passed to taken(), as text. Closing that
    // request object is how the portal is told to drop the inhibition.
    void close(const QVariant& handle) {
        const QDBusMessage call = QDBusMessage::createMethodCall(kService, handle.toString(),
                                                                 kRequest, QStringLiteral("Close"));
        callAsync(bus_, call, &context_, [this](const QDBusMessage& reply) {
            if (isError(reply))
                events_.log(
                    1, "Sitzung: Desktop-Portal gibt das Abmelden nicht frei: " + errorText(reply));
        });
    }

    QDBusConnection bus_;
    SessionEvents& events_;
    QObject context_;
    HeldInhibition inhibition_;
    uint lastState_ = kRunning;
};

}  // namespace

std::unique_ptr<SessionClient> connectPortal(const QDBusConnection& sessionBus,
                                             SessionEvents& events, std::string& why) {
    if (!hasOwner(sessionBus, kService)) {
        why = "Desktop-Portal: nicht auf dem Sitzungsbus";
        return nullptr;
    }
    const QVariant version =
        readProperty(sessionBus, kService, kPath, kInhibit, QStringLiteral("version"));
    // Checked apart from the number, because an invalid value would read as version 0 and be
    // reported as too old instead of absent.
    if (!version.isValid()) {
        why = "Desktop-Portal: keine Inhibit-Schnittstelle";
        return nullptr;
    }
    if (version.toUInt() < kNeededVersion) {
        why = "Desktop-Portal: Inhibit-Schnittstelle Version " + std::to_string(version.toUInt()) +
              " meldet das Sitzungsende nicht (nötig: 3)";
        return nullptr;
    }
    auto client = std::make_unique<PortalClient>(sessionBus, events);
    // Subscribed before the monitor is created, so that a state sent as soon as it exists is not
    // missed.
    if (!client->listen()) {
        why = "Desktop-Portal: Signale nicht zu empfangen";
        return nullptr;
    }
    client->createMonitor();
    return client;
}

}  // namespace tandrel
