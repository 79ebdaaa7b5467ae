/*
 * Checks which desktop session manager requestEndFromDesktop() picks for each way of ending the
 * session, and with which call. Each data row names the managers present on a private bus; the
 * test starts a Standin for each, makes one request and compares the answer, the calls recorded
 * and the log. The bus is shared by all rows, while the Standins, the program and the connection
 * belong to a single row.
 */
#include <QTest>

#include "session/desktopsessionend.h"
#include "tests/session/dbus/fakeprogram.h"
#include "tests/session/dbus/privatebus.h"
#include "tests/session/dbus/standin.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

// The key is the short name the data rows use in their list of managers and before the colon in
// the expected calls; service and path are where the Standin appears on the bus.
struct Manager {
    const char* key;
    const char* service;
    const char* path;
};

const Manager kManagers[] = {
    {"gnome", "org.gnome.SessionManager", "/org/gnome/SessionManager"},
    {"kde", "org.kde.Shutdown", "/Shutdown"},
    {"ksmserver", "org.kde.ksmserver", "/KSMServer"},
    {"xfce", "org.xfce.SessionManager", "/org/xfce/SessionManager"},
};

}  // namespace

class DesktopSessionEndTest : public QObject {
    Q_OBJECT

private slots:
    // When this check fails, Qt Test runs none of the test functions, so no row is tried without a
    // bus.
    void initTestCase() { QVERIFY(bus_.isRunning()); }

    void asksTheDesktopsManager_data() {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("refuse");
        QTest::addColumn<SessionEndMode>("mode");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("done");
        // The values must be streamed in the order of the addColumn calls above. Refusal comes
        // last among the parameters because only one row needs it.
        const auto row = [](const char* name, QStringList present, SessionEndMode mode,
                            QStringList calls, bool done = true, QString refuse = {}) {
            QTest::newRow(name) << present << refuse << mode << calls << done;
        };
        using M = SessionEndMode;
        // Two managers are present, yet one call is expected: GNOME is preferred and XFCE must not
        // be asked as well. The Plasma rows do the same for kde over ksmserver.
        row("GNOME Abmelden", {"gnome", "xfce"}, M::Abmelden, {"gnome:Logout(1)"});
        row("GNOME Herunterfahren", {"gnome"}, M::Herunterfahren, {"gnome:Shutdown()"});
        row("GNOME Neustart", {"gnome"}, M::Neustart, {"gnome:Reboot()"});
        row("Plasma Abmelden", {"kde", "ksmserver"}, M::Abmelden, {"kde:logout()"});
        row("Plasma Herunterfahren", {"kde", "ksmserver"}, M::Herunterfahren,
            {"kde:logoutAndShutdown()"});
        row("Plasma Neustart", {"kde", "ksmserver"}, M::Neustart, {"kde:logoutAndReboot()"});
        // The three ksmserver rows differ only in the middle argument: 0 for Abmelden, 2 for
        // Herunterfahren, 1 for Neustart.
        row("ksmserver Abmelden", {"ksmserver"}, M::Abmelden, {"ksmserver:logout(0,0,0)"});
        row("ksmserver Herunterfahren", {"ksmserver"}, M::Herunterfahren,
            {"ksmserver:logout(0,2,0)"});
        row("ksmserver Neustart", {"ksmserver"}, M::Neustart, {"ksmserver:logout(0,1,0)"});
        row("XFCE Abmelden", {"xfce"}, M::Abmelden, {"xfce:Logout(false,true)"});
        row("XFCE Herunterfahren", {"xfce"}, M::Herunterfahren, {"xfce:Shutdown(true)"});
        row("XFCE Neustart", {"xfce"}, M::Neustart, {"xfce:Restart(true)"});
        row("none on the bus", {}, M::Abmelden, {}, false);
        // The call is still recorded although it fails, so the row expects both the call and done
        // = false.
        row("refused", {"xfce"}, M::Abmelden, {"xfce:Logout(false,true)"}, false, "Logout");
    }

    void asksTheDesktopsManager() {
        QFETCH(QStringList, present);
        QFETCH(QString, refuse);
        QFETCH(SessionEndMode, mode);
        QFETCH(QStringList, calls);
        QFETCH(bool, done);
        // Keeps the Standins alive until the calls have been read, in the order of kManagers.
        std::vector<std::pair<QString, std::unique_ptr<Standin>>> standins;
        for (const Manager& manager : kManagers) {
            if (!present.contains(manager.key)) continue;
            auto standin = std::make_unique<Standin>(bus_, manager.service, manager.path);
            if (!refuse.isEmpty()) standin->fail(refuse);
            QVERIFY(standin->start());
            standins.emplace_back(manager.key, std::move(standin));
        }
        FakeProgram program;
        QDBusConnection connection = bus_.connect();

        const EndAnswer answer = requestEndFromDesktop(connection, mode, program.events.log);
        QCOMPARE(answer == EndAnswer::Taken, done);
        // Together with the line above this tells three outcomes apart: in the refused row the
        // answer must be neither Taken nor NoManager.
        QCOMPARE(answer == EndAnswer::NoManager, present.isEmpty());

        QStringList made;
        for (const auto& [key, standin] : standins)
            for (const QString& call : standin->calls()) made << key + ":" + call;
        // Compared without waiting, so the request has to have reached the manager by the time
        // requestEndFromDesktop() returns.
        QCOMPARE(made, calls);
        QCOMPARE(program.logged(1, "lehnt"), !refuse.isEmpty());
        PrivateBus::disconnect(connection);
    }

private:
    PrivateBus bus_;
};

QTEST_GUILESS_MAIN(DesktopSessionEndTest)
#include "desktopend_test.moc"
