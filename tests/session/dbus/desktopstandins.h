#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "tests/session/dbus/privatebus.h"
#include "tests/session/dbus/standin.h"

// The services of each mechanism, answering as the real ones do, for the desktop program in
// a child process.
namespace tandrel::test::desktop {

inline const QString kReason = QStringLiteral("Tandrel überprüft Verzeichnisse");

inline const QString kGnomePath = QStringLiteral("/org/gnome/SessionManager");
inline const QString kGnomeClientPath = QStringLiteral("/org/gnome/SessionManager/Client1");
inline const QString kGnomeClientInterface =
    QStringLiteral("org.gnome.SessionManager.ClientPrivate");

inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString kPortalInhibitInterface = QStringLiteral("org.freedesktop.portal.Inhibit");
inline const QString kPortalSession =
    QStringLiteral("/org/freedesktop/portal/desktop/session/1_1/tandrel");
inline const QString kPortalInhibitHandle =
    QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t1");

inline const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
inline const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

// Whether the marked pair's file had arrived when a call came: "Member: da" or
// "Member: fehlt", in the order of the calls noted.
class ArrivalNotes {
public:
    explicit ArrivalNotes(std::function<bool()> arrived) : arrived_(std::move(arrived)) {}

    // Notes the call, then answers with the given arguments.
    Standin::Answer noting(QVariantList reply);
    void note(const QString& what);
    QStringList notes() const;

private:
    std::function<bool()> arrived_;
    mutable QMutex mutex_;
    QStringList notes_;
};

// logind's delay locks: the write end of a pipe goes to the program, and a watcher notes the
// moment its last copy is closed.
class DelayLocks {
public:
    explicit DelayLocks(ArrivalNotes& notes) : notes_(notes) {}
    ~DelayLocks();
    DelayLocks(const DelayLocks&) = delete;
    DelayLocks& operator=(const DelayLocks&) = delete;

    QVariantList take(const QDBusMessage& call);
    // The newest lock of this kind ("shutdown", "sleep") is still held.
    bool held(const QString& what) const;

private:
    struct Lock {
        QString what;
        int readEnd = -1;
        std::atomic<bool> released{false};
    };
    void watch(Lock& lock);

    ArrivalNotes& notes_;
    std::atomic<bool> stopping_{false};
    mutable QMutex mutex_;
    std::vector<std::unique_ptr<Lock>> locks_;
    std::vector<std::thread> watchers_;
};

// Each on the bus when returned, or null.
// Refuses the request to end the session given, if any.
std::unique_ptr<Standin> gnomeManager(PrivateBus& bus, ArrivalNotes& notes,
                                      const QString& refused = {});
std::unique_ptr<Standin> portal(PrivateBus& bus, ArrivalNotes& notes);
std::unique_ptr<Standin> logind(PrivateBus& bus, DelayLocks& locks, ArrivalNotes& notes);
// A desktop's session manager that only takes requests to end the session.
std::unique_ptr<Standin> desktopManager(PrivateBus& bus, const QString& service,
                                        const QString& path, const QString& member,
                                        ArrivalNotes& notes);

// The calls recorded whose member is one of these, as "Member(arguments)".
QStringList callsOf(const Standin& standin, const QStringList& members);

}  // namespace tandrel::test::desktop
