#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tandrel::test {

// A dbus-daemon of our own in a temporary folder, ended with this object; nothing here
// reaches the machine's buses.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }
    // A new connection under a name not used before; closed by disconnect().
    QDBusConnection connect();
    static void disconnect(const QDBusConnection& connection);

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    int connections_ = 0;
};

}  // namespace tandrel::test
