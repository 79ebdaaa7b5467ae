#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

namespace tandrel {

// Reason shown by desktops for our inhibitions.
inline const QString kInhibitReason = QStringLiteral("Tandrel überprüft Verzeichnisse");

// The bounded wait for calls that must be answered before going on (registration at start,
// ending the session).
constexpr int kShortCallMs = 1000;

using ReplyHandler = std::function<void(const QDBusMessage& reply)>;

// Receives a bus signal of any signature as a whole message.
class DBusSignalSink : public QObject {
    Q_OBJECT
public:
    DBusSignalSink(std::function<void(const QDBusMessage&)> handler, QObject* parent);
public slots:
    void deliver(const QDBusMessage& message);

private:
    std::function<void(const QDBusMessage&)> handler_;
};

bool hasOwner(const QDBusConnection& bus, const QString& name);
// Sends without waiting; onReply runs on the event loop unless context is gone by then.
void callAsync(const QDBusConnection& bus, const QDBusMessage& call, QObject* context,
               ReplyHandler onReply = {});
QDBusMessage callShort(const QDBusConnection& bus, const QDBusMessage& call);
bool subscribe(const QDBusConnection& bus, const QString& service, const QString& path,
               const QString& interface, const QString& name, QObject* context,
               std::function<void(const QDBusMessage&)> handler);
// Reads a property with a short bounded wait; invalid when the service does not answer.
QVariant readProperty(const QDBusConnection& bus, const QString& service, const QString& path,
                      const QString& interface, const QString& property);

bool isError(const QDBusMessage& reply);
std::string errorText(const QDBusMessage& reply);

}  // namespace tandrel
