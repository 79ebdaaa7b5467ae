/*
 * Writes a bus configuration into a temporary folder, starts dbus-daemon on it and reads the
 * address the daemon prints. The constructor reports no error: whatever fails on the way leaves
 * the address empty, which is what isRunning() checks.
 */
#include "tests/session/dbus/privatebus.h"

#include <QFile>

namespace tandrel::test {
namespace {

// Anyone may own any name and call anything: the stand-ins need no more.
QByteArray config(const QString& socket) {
    return QByteArrayLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n  <type>session</type>\n  <listen>unix:path=") +
           socket.toUtf8() +
           QByteArrayLiteral(
               "</listen>\n  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
               "  </policy>\n</busconfig>\n");
}

}  // namespace

PrivateBus::PrivateBus() {
    const QString configPath = folder_.filePath(QStringLiteral("bus.conf"));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(config(folder_.filePath(QStringLiteral("socket"))));
    file.close();
    // With --nofork the daemon stays the direct child of daemon_, so the destructor can end it.
    daemon_.start(QStringLiteral(TANDREL_DBUS_DAEMON),
                  {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted(5000)) return;
    // Waits for a whole line, as the address may arrive in pieces; ends when 5 s pass without
    // output or the daemon exits.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000)) daemon_.kill();
    daemon_.waitForFinished(5000);
}

QDBusConnection PrivateBus::connect() {
    // connectToBus() returns the existing connection for a name already in use, so the counter
    // makes each call open its own.
    return QDBusConnection::connectToBus(address_,
                                         QStringLiteral("privatebus-%1").arg(++connections_));
}

void PrivateBus::disconnect(const QDBusConnection& connection) {
    QDBusConnection::disconnectFromBus(connection.name());
}

}  // namespace tandrel::test
