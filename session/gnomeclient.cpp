/*
 * Registers the program as a client of GNOME's session manager and answers its questions about
 * ending the session. The registration returns an object path for this client, and the signals
 * about the session's end arrive on that path, so registering has to come before listen().
 * QueryEndSession is passed to the SessionEvents callbacks and their verdict is sent back with
 * respond(). Apart from that, setHolding() or a refused query places a logout inhibition, which
 * HeldInhibition keeps to one at a time. The SessionEvents object is held by reference and must
 * outlive the client.
 */
#include "session/gnomeclient.h"

#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QObject>
#include <cstdlib>

#include "session/dbuscall.h"
#include "session/desktopsessionend.h"
#include "session/heldinhibition.h"

namespace tandrel {
namespace {

const QString kService = QStringLiteral("org.gnome.SessionManager");
const QString kPath = QStringLiteral("/org/gnome/SessionManager");
const QString kClientInterface = QStringLiteral("org.gnome.SessionManager.ClientPrivate");
constexpr uint kForceful = 1;  // QueryEndSession: the end comes whatever we answer
// Flag bit of Inhibit for logging out; suspend and user switching stay possible.
constexpr uint kInhibitLogout = 1;

QDBusMessage managerCall(const char* method) {
    return QDBusMessage::createMethodCall(kService, kPath, kService, QString::fromLatin1(method));
}

class GnomeClient : public SessionClient {
public:
    GnomeClient(const QDBusConnection& bus, SessionEvents& events, QString clientPath)
        : bus_(bus),
          events_(events),
          clientPath_(std::move(clientPath)),
          inhibition_([this] { inhibit(); }, [this](const QVariant& c) { uninhibit(c); }) {}

    ~GnomeClient() override {
        // HeldInhibition does not release anything when it is destroyed, so a held cookie is given
        // back here, before the client unregisters.
        inhibition_.want(false);
        bus_.asyncCall(managerCall("UnregisterClient") << QDBusObjectPath(clientPath_));
    }

    // True when all four subscriptions succeed; the first failure skips the rest and the caller
    // drops the client. Of the callbacks, endCancelled may be unset and is tested, while queryEnd,
    // endNow and log are called without a test.
    bool listen() {
        return on("QueryEndSession", [this](const QDBusMessage& m) { queryEndSession(m); }) &&
               on("EndSession", [this](const QDBusMessage&) { endSession(); }) &&
               on("Stop", [this](const QDBusMessage&) { stop(); }) &&
               on("CancelEndSession", [this](const QDBusMessage&) {
                   events_.log(4, "Sitzung: GNOME hat das Sitzungsende abgebrochen");
                   if (events_.endCancelled) events_.endCancelled();
               });
    }

    std::string name() const override { return "GNOME-Sitzungsverwaltung"; }
    HoldReach reach() const override { return HoldReach::Holds; }
    void setHolding(bool holding) override { inhibition_.want(holding); }
    bool requestEnd(SessionEndMode mode) override {
        return requestEndFromGnome(bus_, mode, events_.log);
    }

private:
    bool on(const char* signal, std::function<void(const QDBusMessage&)> handler) {
        return subscribe(bus_, kService, clientPath_, kClientInterface, QString::fromLatin1(signal),
                         &context_, std::move(handler));
    }

    void queryEndSession(const QDBusMessage& message) {
        // A signal without arguments reads as flags 0, an end that can still be refused. With
        // flags 1 the end is forceful: queryEnd is told that nothing can be held, and even a false
        // verdict places no inhibition.
        const uint flags = message.arguments().value(0).toUInt();
        const bool forceful = flags & kForceful;
        events_.log(
            9, "Sitzung: GNOME fragt nach dem Sitzungsende (Flags " + std::to_string(flags) + ")");
        const bool ok = events_.queryEnd(forceful ? HoldReach::None : HoldReach::Holds);
        if (!ok && !forceful) {
            // Requested before the refusal is sent, so that GNOME gets the Inhibit call ahead of
            // the answer that refers to it.
            inhibition_.want(true);
            events_.log(4,
                        "Sitzung: GNOME hält das Sitzungsende an, bis die Läufe enden oder "
                        "der Benutzer es in GNOMEs Dialog dennoch erzwingt");
        }
        respond(ok, ok ? QString() : kInhibitReason);
    }

    void endSession() {
        // GNOME waits for this answer, so it is sent before endNow starts to end the program.
        respond(true, QString());
        events_.log(4, "Sitzung: GNOME beendet die Sitzung");
        events_.endNow();
    }

    void stop() {
        events_.log(4, "Sitzung: GNOME beendet das Programm");
        events_.endNow();
    }

    // The answer goes to the client's own path and private interface, not to the manager object.
    void respond(bool ok, const QString& reason) {
        QDBusMessage answer = QDBusMessage::createMethodCall(
            kService, clientPath_, kClientInterface, QStringLiteral("EndSessionResponse"));
        answer << ok << reason;
        callAsync(bus_, answer, &context_, [this](const QDBusMessage& reply) {
            if (isError(reply))
                events_.log(1, "Sitzung: GNOME nimmt die Antwort nicht an: " + errorText(reply));
        });
    }

    void inhibit() {
        QDBusMessage call = managerCall("Inhibit");
        // The 0 stands for no parent window. The answer carries a cookie, which Uninhibit needs
        // later.
        call << QStringLiteral("tandrel") << 0u << kInhibitReason << kInhibitLogout;
        callAsync(bus_, call, &context_, [this](const QDBusMessage& reply) {
            if (isError(reply) || reply.arguments().isEmpty()) {
                events_.log(
                    1, "Sitzung: GNOME lässt das Abmelden nicht anhalten: " + errorText(reply));
                // Without this report the take would stay pending and later want() calls would do
                // nothing.
                inhibition_.failed();
                return;
            }
            inhibition_.taken(reply.arguments().first());
        });
    }

    void uninhibit(const QVariant& cookie) {
        QDBusMessage call = managerCall("Uninhibit");
        call << cookie.toUInt();
        // HeldInhibition has already forgotten the cookie, so an error is logged and not tried
        // again.
        callAsync(bus_, call, &context_, [this](const QDBusMessage& reply) {
            if (isError(reply))
                events_.log(1, "Sitzung: GNOME gibt das Abmelden nicht frei: " + errorText(reply));
        });
    }

    QDBusConnection bus_;
    SessionEvents& events_;
    QString clientPath_;
    // Owns the signal sinks and reply watchers. They go when the client is destroyed, so no
    // handler runs with a dangling this.
    QObject context_;
    HeldInhibition inhibition_;
};

QString takeStartupId() {
    const QString id = qEnvironmentVariable("DESKTOP_AUTOSTART_ID");
    // Programs we start must not register with our id.
    qunsetenv("DESKTOP_AUTOSTART_ID");
    return id;
}

}  // namespace

std::unique_ptr<SessionClient> connectGnomeSession(const QDBusConnection& sessionBus,
                                                   SessionEvents& events, std::string& why) {
    if (!hasOwner(sessionBus, kService)) {
        why = "GNOME-Sitzungsverwaltung: nicht auf dem Sitzungsbus";
        return nullptr;
    }
    // Built after the owner check, so the startup id is used up only when there is a manager to
    // give it to.
    QDBusMessage call = managerCall("RegisterClient");
    call << QStringLiteral("tandrel") << takeStartupId();
    // Waits for the answer, because listen() needs the path in it.
    const QDBusMessage reply = callShort(sessionBus, call);
    if (isError(reply) || reply.arguments().isEmpty()) {
        why = "GNOME-Sitzungsverwaltung: Anmeldung abgelehnt: " + errorText(reply);
        return nullptr;
    }
    const QString path = reply.arguments().first().value<QDBusObjectPath>().path();
    auto client = std::make_unique<GnomeClient>(sessionBus, events, path);
    if (!client->listen()) {
        why = "GNOME-Sitzungsverwaltung: Signale des Clients nicht zu empfangen";
        return nullptr;
    }
    events.log(4, "Sitzung: bei der GNOME-Sitzungsverwaltung angemeldet als " + path.toStdString());
    return client;
}

}  // namespace tandrel
