/*
 * Builds the bus services that the desktop program talks to and records whether the files had
 * arrived at each call that matters. The factory functions set up all answers before the Standin
 * goes on the bus. Calls that end the session or let go of a hold pass through ArrivalNotes;
 * logind's locks have no such call, so DelayLocks watches a pipe for each and notes its closing in
 * the same list. The ArrivalNotes and DelayLocks objects are captured by pointer or reference and
 * must outlive the Standins.
 */
#include "tests/session/dbus/desktopstandins.h"

#include <poll.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>

namespace tandrel::test::desktop {
namespace {

// The portal answers CreateMonitor with a handle at once and with the outcome as the
// request's Response signal.
QVariantList createMonitor(const QDBusMessage& call, QDBusConnection& bus) {
    // A nested map arrives from the bus as an undecoded QDBusArgument, so it needs qdbus_cast
    // rather than toMap().
    const QVariantMap options = qdbus_cast<QVariantMap>(call.arguments().value(1));
    // The portal derives the request path from the caller's unique name: ":1.7" with the token
    // "t1" becomes ".../request/1_7/t1".
    QString sender = call.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') +
                            options.value(QStringLiteral("handle_token")).toString();
    QDBusMessage response = QDBusMessage::createSignal(
        request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    response << 0u << QVariantMap{{QStringLiteral("session_handle"), kPortalSession}};
    // Sent before the handle is returned, so the caller has to listen on the path it works out
    // itself before it makes the call.
    bus.send(response);
    return {QVariant::fromValue(QDBusObjectPath(request))};
}

// A Standin that can't start is destroyed here and the caller gets null.
std::unique_ptr<Standin> started(std::unique_ptr<Standin> standin) {
    return standin->start() ? std::move(standin) : nullptr;
}

}  // namespace

Standin::Answer ArrivalNotes::noting(QVariantList reply) {
    return [this, reply](const QDBusMessage& call, QDBusConnection&) {
        note(call.member());
        return reply;
    };
}

void ArrivalNotes::note(const QString& what) {
    // Asked before the lock is taken, so a slow look at the files doesn't block other threads. The
    // bus calls and the watchers can therefore run arrived_ at the same time, and it must bear
    // that.
    const QString note = what + (arrived_() ? QStringLiteral(": da") : QStringLiteral(": fehlt"));
    QMutexLocker lock(&mutex_);
    notes_ << note;
}

QStringList ArrivalNotes::notes() const {
    QMutexLocker lock(&mutex_);
    return notes_;
}

// The watchers use the locks and their descriptors, so they are joined before anything is closed.
// Each sees stopping_ after at most one poll interval of 50 ms.
DelayLocks::~DelayLocks() {
    stopping_ = true;
    for (std::thread& watcher : watchers_) watcher.join();
    for (const auto& lock : locks_) ::close(lock->readEnd);
}

QVariantList DelayLocks::take(const QDBusMessage& call) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    // The constructor duplicates the descriptor. The original has to be closed here, or the pipe
    // would keep a write end and the watcher would never see the release.
    const QDBusUnixFileDescriptor handed(ends[1]);  // a copy goes out with the answer
    ::close(ends[1]);
    auto lock = std::make_unique<Lock>();
    lock->what = call.arguments().value(0).toString();
    lock->readEnd = ends[0];
    QMutexLocker guard(&mutex_);
    // Refers to the Lock on the heap, not to the vector's element, so it stays valid when locks_
    // grows.
    Lock& watched = *lock;
    locks_.push_back(std::move(lock));
    watchers_.emplace_back([this, &watched] { watch(watched); });
    return {QVariant::fromValue(handed)};
}

// Nothing is ever written into the pipe: it becomes readable when the last write end closes.
void DelayLocks::watch(Lock& lock) {
    pollfd end{lock.readEnd, POLLIN, 0};
    while (!stopping_) {
        // A closed pipe is reported as POLLHUP, which poll() returns without being asked for it.
        // Zero is the timeout and a negative value an error; both go round again and check
        // stopping_.
        if (::poll(&end, 1, 50) <= 0) continue;
        // Noted before released is set, so once held() answers false the note is already in the
        // list.
        notes_.note(QStringLiteral("Sperre ") + lock.what + QStringLiteral(" frei"));
        lock.released = true;
        return;
    }
}

bool DelayLocks::held(const QString& what) const {
    QMutexLocker guard(&mutex_);
    // Searches from the newest: if a first "sleep" lock was released and a second one taken, the
    // answer is true. A kind never taken counts as not held.
    for (auto it = locks_.rbegin(); it != locks_.rend(); ++it)
        if ((*it)->what == what) return !(*it)->released;
    return false;
}

std::unique_ptr<Standin> gnomeManager(PrivateBus& bus, ArrivalNotes& notes,
                                      const QString& refused) {
    auto manager =
        std::make_unique<Standin>(bus, QStringLiteral("org.gnome.SessionManager"), kGnomePath);
    manager->answer(QStringLiteral("RegisterClient"),
                    QVariantList{QVariant::fromValue(QDBusObjectPath(kGnomeClientPath))});
    manager->answer(QStringLiteral("Inhibit"), QVariantList{42u});
    manager->answer(QStringLiteral("Uninhibit"), notes.noting({}));
    for (const char* end : {"Shutdown", "Reboot", "Logout"})
        manager->answer(QString::fromLatin1(end), notes.noting({}));
    if (!refused.isEmpty()) manager->fail(refused);
    return started(std::move(manager));
}

std::unique_ptr<Standin> portal(PrivateBus& bus, ArrivalNotes& notes) {
    auto portal = std::make_unique<Standin>(bus, QStringLiteral("org.freedesktop.portal.Desktop"),
                                            kPortalPath);
    portal->property(QStringLiteral("version"), 3u);
    portal->answer(QStringLiteral("CreateMonitor"), createMonitor);
    portal->answer(QStringLiteral("Inhibit"),
                   QVariantList{QVariant::fromValue(QDBusObjectPath(kPortalInhibitHandle))});
    portal->answer(QStringLiteral("Close"), notes.noting({}));
    return started(std::move(portal));
}

std::unique_ptr<Standin> logind(PrivateBus& bus, DelayLocks& locks, ArrivalNotes& notes) {
    auto logind =
        std::make_unique<Standin>(bus, QStringLiteral("org.freedesktop.login1"), kLogindPath);
    // In microseconds, so 30 seconds, as the unsigned 64-bit type that logind uses.
    logind->property(QStringLiteral("InhibitDelayMaxUSec"), QVariant::fromValue(30'000'000ull));
    logind->answer(QStringLiteral("Inhibit"), [&locks](const QDBusMessage& call, QDBusConnection&) {
        return locks.take(call);
    });
    for (const char* end : {"PowerOff", "Reboot", "TerminateSession"})
        logind->answer(QString::fromLatin1(end), notes.noting({}));
    return started(std::move(logind));
}

std::unique_ptr<Standin> desktopManager(PrivateBus& bus, const QString& service,
                                        const QString& path, const QString& member,
                                        ArrivalNotes& notes) {
    auto manager = std::make_unique<Standin>(bus, service, path);
    manager->answer(member, notes.noting({}));
    return started(std::move(manager));
}

QStringList callsOf(const Standin& standin, const QStringList& members) {
    QStringList chosen;
    for (const QString& call : standin.calls()) {
        // Cuts at the bracket too, since a recorded call may carry an object path:
        // "EndSessionResponse[/a](true,)" gives "EndSessionResponse". The call itself is returned
        // whole.
        const QString member = call.section(QLatin1Char('('), 0, 0).section(QLatin1Char('['), 0, 0);
        if (members.contains(member)) chosen << call;
    }
    return chosen;
}

}  // namespace tandrel::test::desktop
