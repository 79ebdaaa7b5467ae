/*
 * Ends the desktop session by asking the session manager that is found on the session bus.
 * requestEndFromDesktop looks for the known services in a fixed order, and the first one with an
 * owner decides which call is built, since the managers differ in method names and arguments.
 * sendEndRequest then sends that call and turns the answer into accepted or refused. A refusal
 * ends the search: no second manager is asked.
 */
#include "session/desktopsessionend.h"

#include "session/dbuscall.h"

namespace tandrel {
namespace {

const QString kGnomeService = QStringLiteral("org.gnome.SessionManager");
const QString kKdeShutdownService = QStringLiteral("org.kde.Shutdown");
const QString kKsmserverService = QStringLiteral("org.kde.ksmserver");
const QString kXfceService = QStringLiteral("org.xfce.SessionManager");

// Text for the log lines. The return after the switch covers a value outside the three modes.
std::string modeText(SessionEndMode mode) {
    switch (mode) {
        case SessionEndMode::Herunterfahren:
            return "Herunterfahren";
        case SessionEndMode::Neustart:
            return "Neustart";
        case SessionEndMode::Abmelden:
            return "Abmelden";
    }
    return "Beenden";
}

// Logging out leaves the switch and is sent below with its argument. That argument must stay
// unsigned, because the D-Bus method takes a uint32 and a plain 1 would be sent as int32.
QDBusMessage gnomeCall(SessionEndMode mode) {
    const auto call = [](const char* method) {
        return QDBusMessage::createMethodCall(kGnomeService,
                                              QStringLiteral("/org/gnome/SessionManager"),
                                              kGnomeService, QString::fromLatin1(method));
    };
    switch (mode) {
        case SessionEndMode::Herunterfahren:
            return call("Shutdown");
        case SessionEndMode::Neustart:
            return call("Reboot");
        case SessionEndMode::Abmelden:
            break;
    }
    // 1: without asking again; the user chose it in our window.
    return call("Logout") << 1u;
}

QDBusMessage kdeShutdownCall(SessionEndMode mode) {
    const char* method = mode == SessionEndMode::Herunterfahren ? "logoutAndShutdown"
                         : mode == SessionEndMode::Neustart     ? "logoutAndReboot"
                                                                : "logout";
    return QDBusMessage::createMethodCall(kKdeShutdownService, QStringLiteral("/Shutdown"),
                                          QStringLiteral("org.kde.Shutdown"),
                                          QString::fromLatin1(method));
}

// Neustart, for example, is sent as logout(0, 1, 0) and Herunterfahren as logout(0, 2, 0).
QDBusMessage ksmserverCall(SessionEndMode mode) {
    // ksmserver's shutdown types: 0 logout only, 1 reboot, 2 halt; confirm 0 and mode 0
    // (scheduled, letting programs save).
    const int type = mode == SessionEndMode::Herunterfahren ? 2
                     : mode == SessionEndMode::Neustart     ? 1
                                                            : 0;
    return QDBusMessage::createMethodCall(kKsmserverService, QStringLiteral("/KSMServer"),
                                          QStringLiteral("org.kde.KSMServerInterface"),
                                          QStringLiteral("logout"))
           << 0 << type << 0;
}

// The true given to Shutdown and Restart is the flag that lets programs save, the same one that
// Logout takes as its second argument after the dialog flag.
QDBusMessage xfceCall(SessionEndMode mode) {
    const auto call = [](const char* method) {
        return QDBusMessage::createMethodCall(
            kXfceService, QStringLiteral("/org/xfce/SessionManager"),
            QStringLiteral("org.xfce.Session.Manager"), QString::fromLatin1(method));
    };
    switch (mode) {
        case SessionEndMode::Herunterfahren:
            return call("Shutdown") << true;
        case SessionEndMode::Neustart:
            return call("Restart") << true;
        case SessionEndMode::Abmelden:
            break;
    }
    return call("Logout") << false << true;  // no dialog, let programs save
}

}  // namespace

bool sendEndRequest(const QDBusConnection& bus, const QDBusMessage& call,
                    const std::string& manager, SessionEndMode mode, const SessionLog& log) {
    log(4, "Sitzung: " + modeText(mode) + " bei " + manager + " erbeten");
    const QDBusMessage reply = callShort(bus, call);
    if (!isError(reply)) return true;
    // QtDBus reports a wait that ran out as NoReply. This process handles no bus signals while
    // callShort blocks, so a manager that first queries its clients, us among them, cannot answer
    // in time; treating that as a refusal would be wrong. The "1 s" in the log text has to follow
    // kShortCallMs. Other errors, such as a denied or unknown call, count as refused.
    if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply")) {
        log(4, "Sitzung: " + manager + " hat binnen 1 s nicht geantwortet; die Bitte ist gestellt");
        return true;
    }
    log(1, "Sitzung: " + manager + " lehnt " + modeText(mode) + " ab: " + errorText(reply));
    return false;
}

// Does not check that the service is there; requestEndFromDesktop has done so before, and
// GnomeClient is registered with it.
bool requestEndFromGnome(const QDBusConnection& sessionBus, SessionEndMode mode,
                         const SessionLog& log) {
    return sendEndRequest(sessionBus, gnomeCall(mode), "GNOME-Sitzungsverwaltung", mode, log);
}

EndAnswer requestEndFromDesktop(const QDBusConnection& sessionBus, SessionEndMode mode,
                                const SessionLog& log) {
    const auto answer = [](bool taken) { return taken ? EndAnswer::Taken : EndAnswer::Refused; };
    if (hasOwner(sessionBus, kGnomeService))
        return answer(requestEndFromGnome(sessionBus, mode, log));
    // Tested before ksmserver, so a desktop that offers both services is asked through this one
    // alone.
    if (hasOwner(sessionBus, kKdeShutdownService))
        return answer(
            sendEndRequest(sessionBus, kdeShutdownCall(mode), "KDE (org.kde.Shutdown)", mode, log));
    if (hasOwner(sessionBus, kKsmserverService))
        return answer(
            sendEndRequest(sessionBus, ksmserverCall(mode), "KDE (ksmserver)", mode, log));
    if (hasOwner(sessionBus, kXfceService))
        return answer(
            sendEndRequest(sessionBus, xfceCall(mode), "XFCE-Sitzungsverwaltung", mode, log));
    // NoManager is kept apart from Refused so that the caller can tell a missing manager from one
    // that said no.
    log(9, "Sitzung: keine Sitzungsverwaltung des Desktops auf dem Bus");
    return EndAnswer::NoManager;
}

}  // namespace tandrel
