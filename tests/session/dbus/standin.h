#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <functional>
#include <memory>

#include "tests/session/dbus/privatebus.h"

namespace tandrel::test {

class RecordingObject;

// A service on the private bus that records each call made to it, as "Member(arg,...)" (with
// "[path]" after the member when called below its own path), and answers from a table. A
// thread of its own serves it, so blocking calls of the code under test get their answer.
class Standin {
public:
    using Answer = std::function<QVariantList(const QDBusMessage& call, QDBusConnection& bus)>;

    Standin(PrivateBus& bus, const QString& service, const QString& path);
    ~Standin();

    // Table set up before start().
    void answer(const QString& member, Answer answer);
    void answer(const QString& member, const QVariantList& arguments);
    void fail(const QString& member);
    // An invalid value takes the property away.
    void property(const QString& name, const QVariant& value);
    // Serves the path and everything below it, and takes the service name.
    bool start();

    QStringList calls() const;
    void clearCalls();
    void emitSignal(const QString& path, const QString& interface, const QString& name,
                    const QVariantList& arguments);
    QDBusConnection& connection() { return connection_; }

private:
    QDBusConnection connection_;
    QString service_;
    QString path_;
    QThread thread_;
    std::unique_ptr<RecordingObject> object_;
};

// The text a stand-in records for one argument.
QString argumentText(const QVariant& value);

}  // namespace tandrel::test
