/*
 * Watches logind for shutdown and sleep and delays both with inhibitor locks. A delay lock is an
 * open file descriptor: logind waits until it is closed or its own time limit is up. The locks are
 * therefore taken in advance, at start and again after a cancelled shutdown or a wake-up, not when
 * the announcement arrives. On PrepareForShutdown the callbacks are asked; the lock is closed at
 * once if they agree and nothing is being held, otherwise when setHolding(false) comes. The
 * SessionEvents object is held by reference and must outlive the client.
 */
#include "session/logindclient.h"

#include <unistd.h>

#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <cmath>

#include "session/dbuscall.h"
#include "session/desktopsessionend.h"
#include "session/heldinhibition.h"

namespace tandrel {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
constexpr qulonglong kDefaultDelayUsec = 5'000'000;  // logind's own default

QDBusMessage managerCall(const char* method) {
    return QDBusMessage::createMethodCall(kService, kPath, kManager, QString::fromLatin1(method));
}

// Mode "delay" postpones the operation up to logind's limit, whereas "block" would forbid it.
QDBusMessage inhibitCall(const char* what) {
    return managerCall("Inhibit") << QString::fromLatin1(what) << QStringLiteral("Tandrel")
                                  << kInhibitReason << QStringLiteral("delay");
}

// Our own copy of the lock's descriptor from logind's answer; -1 when there is none.
int keptLock(const QDBusMessage& reply) {
    if (isError(reply) || reply.arguments().isEmpty()) return -1;
    const QDBusUnixFileDescriptor fd = reply.arguments().first().value<QDBusUnixFileDescriptor>();
    // The QDBusUnixFileDescriptor closes its descriptor when it is destroyed, which would drop the
    // lock on return. The duplicate belongs to the caller and is closed through closeLock.
    return fd.isValid() ? ::dup(fd.fileDescriptor()) : -1;
}

class LogindClient : public SessionClient {
public:
    LogindClient(const QDBusConnection& bus, SessionEvents& events, int delaySeconds)
        : bus_(bus),
          events_(events),
          delaySeconds_(delaySeconds),
          shutdownLock_([this] { take("shutdown", shutdownLock_); }, closeLock),
          sleepLock_([this] { take("sleep", sleepLock_); }, closeLock) {}

    // HeldInhibition has no destructor that releases, so without these calls the descriptors would
    // stay open and logind would go on waiting for them.
    ~LogindClient() override {
        shutdownLock_.want(false);
        sleepLock_.want(false);
    }

    bool listen() {
        return subscribe(bus_, kService, kPath, kManager, QStringLiteral("PrepareForShutdown"),
                         &context_,
                         [this](const QDBusMessage& m) { prepareForShutdown(starting(m)); }) &&
               subscribe(bus_, kService, kPath, kManager, QStringLiteral("PrepareForSleep"),
                         &context_,
                         [this](const QDBusMessage& m) { prepareForSleep(starting(m)); });
    }

    // The first locks are taken while the program starts, so that a refusal is known at once.
    bool takeLocksNow(std::string& why) {
        const QDBusMessage shutdown = callShort(bus_, inhibitCall("shutdown"));
        const int shutdownFd = keptLock(shutdown);
        if (shutdownFd < 0) {
            why = "logind: keine Sperre für das Herunterfahren: " + errorText(shutdown);
            return false;
        }
        // The lock is already here, so it is adopted; want(true) would start a second Inhibit
        // call.
        shutdownLock_.adopt(shutdownFd);
        const QDBusMessage sleep = callShort(bus_, inhibitCall("sleep"));
        const int sleepFd = keptLock(sleep);
        if (sleepFd < 0) {
            events_.log(
                1, "Sitzung: logind gibt keine Sperre für den Ruhezustand: " + errorText(sleep));
            // The sleep lock is optional, unlike the one for shutdown. After a refusal the next
            // wake-up asks for it again through want(true).
            return true;
        }
        sleepLock_.adopt(sleepFd);
        return true;
    }

    std::string name() const override {
        return "logind (höchstens " + std::to_string(delaySeconds_) + " s)";
    }
    HoldReach reach() const override { return HoldReach::Bounded; }

    // Takes no lock, since the shutdown lock is normally in place already. Outside an announced
    // shutdown the value is only remembered for prepareForShutdown; during one, false closes the
    // lock and logind goes on.
    void setHolding(bool holding) override {
        holding_ = holding;
        if (!holding && shutdownComing_) {
            events_.log(4, "Sitzung: logind darf herunterfahren");
            shutdownLock_.want(false);
        }
    }

    bool requestEnd(SessionEndMode mode) override {
        // The false passed to PowerOff and Reboot means not interactive: logind must not ask the
        // user for authorization.
        if (mode == SessionEndMode::Herunterfahren)
            return sendEndRequest(bus_, managerCall("PowerOff") << false, "logind", mode,
                                  events_.log);
        if (mode == SessionEndMode::Neustart)
            return sendEndRequest(bus_, managerCall("Reboot") << false, "logind", mode,
                                  events_.log);
        // logind has no call for logging out as such, so our own session is terminated by its id.
        // Without an id nothing is sent; ownSession has logged the reason.
        const QString session = ownSession();
        if (session.isEmpty()) return false;
        return sendEndRequest(bus_, managerCall("TerminateSession") << session, "logind", mode,
                              events_.log);
    }

private:
    // Both signals carry true before the operation and false after it or on cancelling. A missing
    // argument reads as false.
    static bool starting(const QDBusMessage& message) {
        return message.arguments().value(0).toBool();
    }

    static void closeLock(const QVariant& fd) { ::close(fd.toInt()); }

    void take(const char* what, HeldInhibition& lock) {
        const std::string kind = what;
        callAsync(bus_, inhibitCall(what), &context_,
                  [this, kind, &lock](const QDBusMessage& reply) {
                      const int fd = keptLock(reply);
                      if (fd < 0) {
                          events_.log(1, "Sitzung: logind gibt keine Sperre für " + kind + ": " +
                                             errorText(reply));
                          // Ends the pending state, so that a later want(true) can try again.
                          lock.failed();
                          return;
                      }
                      events_.log(9, "Sitzung: logind-Sperre für " + kind + " genommen");
                      lock.taken(fd);
                  });
    }

    void prepareForShutdown(bool starting) {
        // Stored before queryEnd is called, so a setHolding(false) made during the query already
        // finds the shutdown announced and releases the lock.
        shutdownComing_ = starting;
        if (!starting) {
            events_.log(4, "Sitzung: logind hat das Herunterfahren abgebrochen");
            // Takes a new lock if the old one was closed for this shutdown; one that is still held
            // stays as it is.
            shutdownLock_.want(true);
            if (events_.endCancelled) events_.endCancelled();
            return;
        }
        events_.log(4, "Sitzung: logind kündigt das Herunterfahren an");
        // holding_ is read after queryEnd, so a hold set during the query counts. If queryEnd
        // agrees while holding_ is true, the lock is kept all the same.
        if (events_.queryEnd(HoldReach::Bounded) && !holding_) {
            shutdownLock_.want(false);
            return;
        }
        events_.log(4, "Sitzung: logind hält das Herunterfahren an, höchstens " +
                           std::to_string(delaySeconds_) + " s");
    }

    void prepareForSleep(bool starting) {
        if (starting) {
            events_.log(9, "Sitzung: Ruhezustand beginnt");
            // Sleep is not put to the callbacks: the lock is closed as soon as the announcement is
            // handled.
            sleepLock_.want(false);
            return;
        }
        events_.log(4, "Sitzung: aus dem Ruhezustand erwacht");
        // Requested before wokeUp, so work begun there does not put off the lock for the next
        // sleep.
        sleepLock_.want(true);
        events_.wokeUp();
    }

    // Finds the id for TerminateSession, first in the environment, then by asking logind with our
    // process id. Returns an empty string, with a log line, when neither gives one.
    QString ownSession() {
        const QString fromEnvironment = qEnvironmentVariable("XDG_SESSION_ID");
        if (!fromEnvironment.isEmpty()) return fromEnvironment;
        // The cast matters: the method takes a uint32, while getpid() returns a signed value.
        const QDBusMessage reply =
            callShort(bus_, managerCall("GetSessionByPID") << uint(::getpid()));
        if (isError(reply) || reply.arguments().isEmpty()) {
            events_.log(1, "Sitzung: logind kennt unsere Sitzung nicht: " + errorText(reply));
            return {};
        }
        // The answer is the session's object path, not its id, so the id is read from that object
        // in a second call.
        const QString path = reply.arguments().first().value<QDBusObjectPath>().path();
        const QString id =
            readProperty(bus_, kService, path, QStringLiteral("org.freedesktop.login1.Session"),
                         QStringLiteral("Id"))
                .toString();
        if (id.isEmpty()) events_.log(1, "Sitzung: logind nennt die Kennung unserer Sitzung nicht");
        return id;
    }

    QDBusConnection bus_;
    SessionEvents& events_;
    int delaySeconds_;
    bool holding_ = false;
    bool shutdownComing_ = false;
    // Owns the sinks and watchers whose handlers use this and the locks by reference; they end
    // with the client.
    QObject context_;
    HeldInhibition shutdownLock_;
    HeldInhibition sleepLock_;
};

int delaySeconds(const QDBusConnection& bus, SessionEvents& events) {
    const QVariant value =
        readProperty(bus, kService, kPath, kManager, QStringLiteral("InhibitDelayMaxUSec"));
    if (!value.isValid())
        events.log(9, "Sitzung: logind nennt seine längste Verzögerung nicht; angenommen 5 s");
    const qulonglong usec = value.isValid() ? value.toULongLong() : kDefaultDelayUsec;
    // Rounded to whole seconds: 5000000 gives 5 and 1500000 gives 2. The number appears in texts
    // only; logind keeps the time itself.
    return int(std::lround(double(usec) / 1e6));
}

}  // namespace

std::unique_ptr<SessionClient> connectLogind(const QDBusConnection& systemBus,
                                             SessionEvents& events, std::string& why) {
    if (!hasOwner(systemBus, kService)) {
        why = "logind: nicht auf dem Systembus";
        return nullptr;
    }
    // The lock arrives as a file descriptor, so a bus connection that cannot pass them is of no
    // use here.
    if (!(systemBus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing)) {
        why = "logind: der Bus reicht keine Dateideskriptoren weiter";
        return nullptr;
    }
    auto client =
        std::make_unique<LogindClient>(systemBus, events, delaySeconds(systemBus, events));
    // Subscribed before the locks are taken, so no announcement is missed once a lock makes logind
    // wait for us.
    if (!client->listen()) {
        why = "logind: Signale nicht zu empfangen";
        return nullptr;
    }
    // takeLocksNow has filled in why. Dropping the client here also removes its subscriptions.
    if (!client->takeLocksNow(why)) return nullptr;
    return client;
}

}  // namespace tandrel
