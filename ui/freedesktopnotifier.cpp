/*
 * Sends desktop messages over D-Bus without waiting for the service and turns a click on one of
 * them into a call of clicked. The id in a valid reply goes into shown_, and a later ActionInvoked
 * signal counts only if its id is found there, as the signal also reports on messages of other
 * programs.
 */
#include "ui/freedesktopnotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace tandrel {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

FreedesktopNotifier::FreedesktopNotifier(const QDBusConnection& bus) : bus_(bus) {
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
}

void FreedesktopNotifier::notify(const QString& summary, const QString& body) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("tandrel")}};
    // Order and types must match the service's Notify signature: uint(0) replaces no earlier
    // message, the list pairs an action key with its label, int(-1) leaves the display time to the
    // service.
    call << QStringLiteral("Tandrel") << uint(0) << QStringLiteral("tandrel") << summary << body
         << QStringList{QStringLiteral("default"), QStringLiteral("Statusfenster")} << hints
         << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isValid()) shown_.insert(reply.value());
        w->deleteLater();
    });
}

void FreedesktopNotifier::actionInvoked(uint id, const QString& action) {
    if (!shown_.contains(id) || action != QStringLiteral("default")) return;
    if (clicked) clicked();
}

}  // namespace tandrel
