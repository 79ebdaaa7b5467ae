#include "tests/session/dbus/standin.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>

namespace tandrel::test {

class RecordingObject : public QDBusVirtualObject {
public:
    explicit RecordingObject(QString path) : path_(std::move(path)) {}

    QString introspect(const QString&) const override { return {}; }

    // Property requests are answered first and stay out of the record. Other calls are recorded
    // before they are answered, refused ones too, so a caller that has its reply can count on
    // finding the call in calls().
    bool handleMessage(const QDBusMessage& call, const QDBusConnection& bus) override {
        QDBusConnection connection(bus);
        if (call.interface() == QStringLiteral("org.freedesktop.DBus.Properties"))
            return answerProperty(call, connection);
        record(call);
        if (failing.contains(call.member())) {
            connection.send(
                call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                      QStringLiteral("abgelehnt")));
            return true;
        }
        // A member without an entry gets an empty reply, not an error, so a test need only list
        // members whose result matters.
        const auto answer = answers.find(call.member());
        const QVariantList arguments =
            answer == answers.end() ? QVariantList() : (*answer)(call, connection);
        connection.send(call.createReply(arguments));
        return true;
    }

    QStringList calls() const {
        QMutexLocker lock(&mutex_);
        return calls_;
    }
    void clear() {
        QMutexLocker lock(&mutex_);
        calls_.clear();
    }

    QMap<QString, Standin::Answer> answers;
    QSet<QString> failing;
    QVariantMap properties;

private:
    bool answerProperty(const QDBusMessage& call, QDBusConnection& connection) {
        // The arguments of Get are the interface and the property name; the interface is not
        // compared. Set, GetAll and unknown names get an error.
        const QString name = call.arguments().value(1).toString();
        if (call.member() != QStringLiteral("Get") || !properties.contains(name)) {
            connection.send(call.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), name));
            return true;
        }
        // Get returns a D-Bus variant, so the value is wrapped in a QDBusVariant instead of being
        // sent with its bare type.
        connection.send(
            call.createReply(QVariant::fromValue(QDBusVariant(properties.value(name)))));
        return true;
    }

    void record(const QDBusMessage& call) {
        QStringList arguments;
        for (const QVariant& argument : call.arguments()) arguments << argumentText(argument);
        const QString where =
            call.path() == path_ ? QString() : QLatin1Char('[') + call.path() + QLatin1Char(']');
        QMutexLocker lock(&mutex_);
        calls_ << call.member() + where + QLatin1Char('(') + arguments.join(QLatin1Char(',')) +
                      QLatin1Char(')');
    }

    QString path_;
    mutable QMutex mutex_;
    QStringList calls_;
};

QString argumentText(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return argumentText(value.value<QDBusVariant>().variant());
    if (value.userType() == qMetaTypeId<QDBusUnixFileDescriptor>()) return QStringLiteral("fd");
    // Containers arrive still packed as a QDBusArgument; here they are taken to be maps from
    // string to variant. QVariantMap sorts its keys, so the text does not depend on the sender's
    // order.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QVariantMap map = qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
        QStringList entries;
        for (auto entry = map.begin(); entry != map.end(); ++entry)
            entries << entry.key() + QLatin1Char('=') + argumentText(entry.value());
        return QLatin1Char('{') + entries.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    if (value.userType() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

Standin::Standin(PrivateBus& bus, const QString& service, const QString& path)
    : connection_(bus.connect()),
      service_(service),
      path_(path),
      object_(std::make_unique<RecordingObject>(path)) {}

// The object is unregistered and the thread stopped before the members are destroyed: object_ goes
// first, and a QThread must not be destroyed while it runs. Both thread calls do no harm if
// start() was never called.
Standin::~Standin() {
    connection_.unregisterObject(path_);
    PrivateBus::disconnect(connection_);
    thread_.quit();
    thread_.wait();
}

void Standin::answer(const QString& member, Answer answer) {
    object_->answers.insert(member, std::move(answer));
}

void Standin::answer(const QString& member, const QVariantList& arguments) {
    answer(member, [arguments](const QDBusMessage&, QDBusConnection&) { return arguments; });
}

void Standin::fail(const QString& member) {
    object_->failing.insert(member);
}

void Standin::property(const QString& name, const QVariant& value) {
    if (!value.isValid()) {
        object_->properties.remove(name);
        return;
    }
    object_->properties.insert(name, value);
}

bool Standin::start() {
    // Registering gives the object a child, which must move along with it.
    if (!connection_.registerVirtualObject(path_, object_.get(), QDBusConnection::SubPath))
        return false;
    thread_.start();
    object_->moveToThread(&thread_);
    // The name is taken last, so a client that sees the service on the bus finds its object
    // already there.
    return connection_.registerService(service_);
}

QStringList Standin::calls() const {
    return object_->calls();
}

void Standin::clearCalls() {
    object_->clear();
}

void Standin::emitSignal(const QString& path, const QString& interface, const QString& name,
                         const QVariantList& arguments) {
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments(arguments);
    // Sent on the connection that owns the service name, so receivers that match on the sender
    // accept it.
    connection_.send(signal);
}

}  // namespace tandrel::test
