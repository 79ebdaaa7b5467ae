/*
 * Thin layer over QtDBus that sends calls, receives signals and reads properties. callAsync hands
 * the answer to a handler later, while callShort and readProperty wait for it in place. The
 * context object passed in owns the watcher or sink made for it, so destroying the context also
 * ends its handlers.
 */
#include "session/dbuscall.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>

namespace tandrel {

DBusSignalSink::DBusSignalSink(std::function<void(const QDBusMessage&)> handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

void DBusSignalSink::deliver(const QDBusMessage& message) {
    handler_(message);
}

// A service that is not running counts as absent even if the bus could start it on demand; so does
// a query that fails.
bool hasOwner(const QDBusConnection& bus, const QString& name) {
    if (!bus.isConnected() || !bus.interface()) return false;
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(name);
    return reply.isValid() && reply.value();
}

void callAsync(const QDBusConnection& bus, const QDBusMessage& call, QObject* context,
               ReplyHandler onReply) {
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, onReply = std::move(onReply)] {
                         if (onReply) onReply(watcher->reply());
                         // The watcher is still emitting finished here, so its deletion is left to
                         // the event loop.
                         watcher->deleteLater();
                     });
}

QDBusMessage callShort(const QDBusConnection& bus, const QDBusMessage& call) {
    // Block mode does not run the event loop, so no other handler can re-enter the caller during
    // the wait.
    return bus.call(call, QDBus::Block, kShortCallMs);
}

bool subscribe(const QDBusConnection& bus, const QString& service, const QString& path,
               const QString& interface, const QString& name, QObject* context,
               std::function<void(const QDBusMessage&)> handler) {
    auto* sink = new DBusSignalSink(std::move(handler), context);
    // connect() is not const, hence the copy; it refers to the same bus connection.
    QDBusConnection connection(bus);
    return connection.connect(service, path, interface, name, sink, SLOT(deliver(QDBusMessage)));
}

QVariant readProperty(const QDBusConnection& bus, const QString& service, const QString& path,
                      const QString& interface, const QString& property) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << property;
    const QDBusMessage reply = callShort(bus, get);
    if (isError(reply) || reply.arguments().isEmpty()) return {};
    // Get returns the value wrapped in a D-Bus variant; an answer of another type unwraps to an
    // invalid QVariant.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

bool isError(const QDBusMessage& reply) {
    return reply.type() != QDBusMessage::ReplyMessage;
}

std::string errorText(const QDBusMessage& reply) {
    const QString text = reply.errorMessage().isEmpty()
                             ? reply.errorName()
                             : reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    return text.toStdString();
}

}  // namespace tandrel
