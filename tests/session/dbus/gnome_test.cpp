/*
 * Tests the client for GNOME's session manager against a Standin on a private bus. init() prepares
 * the manager but leaves it off the bus, so a test can still change its answers; start() then
 * brings it up and connects the client. From there signals go from the manager to the client, and
 * the tests compare the calls that come back with what the FakeProgram heard. Both travel through
 * the event loop, which is why most checks wait with QTRY.
 */
#include <QDBusObjectPath>
#include <QTest>

#include "session/gnomeclient.h"
#include "tests/session/dbus/fakeprogram.h"
#include "tests/session/dbus/privatebus.h"
#include "tests/session/dbus/standin.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

const QString kService = QStringLiteral("org.gnome.SessionManager");
const QString kPath = QStringLiteral("/org/gnome/SessionManager");
const QString kClientPath = QStringLiteral("/org/gnome/SessionManager/Client1");
const QString kClientInterface = QStringLiteral("org.gnome.SessionManager.ClientPrivate");
const QString kReason = QStringLiteral("Tandrel überprüft Verzeichnisse");
const QString kInhibit = QStringLiteral("Inhibit(tandrel,0,") + kReason + QStringLiteral(",1)");
// The path in brackets shows that the response is called on the client's own object; the expected
// calls to the manager itself are written without one.
const QString kRespond = QStringLiteral("EndSessionResponse[") + kClientPath + QLatin1Char(']');

}  // namespace

class GnomeClientTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(bus_.isRunning()); }

    void init() {
        manager_ = std::make_unique<Standin>(bus_, kService, kPath);
        manager_->answer(QStringLiteral("RegisterClient"),
                         QVariantList{QVariant::fromValue(QDBusObjectPath(kClientPath))});
        // The cookie that the client must hand back when it lets go, as "Uninhibit(42)".
        manager_->answer(QStringLiteral("Inhibit"), QVariantList{42u});
        program_ = std::make_unique<FakeProgram>();
        connection_ = bus_.connect();
    }

    void cleanup() {
        // The client goes first, while the manager and the connection still exist, because its
        // destruction sends UnregisterClient.
        client_.reset();
        manager_.reset();
        PrivateBus::disconnect(connection_);
    }

    void registersWithTheStartupIdAndUnregisters() {
        qputenv("DESKTOP_AUTOSTART_ID", "start-7");
        QVERIFY(start());
        QCOMPARE(manager_->calls(), QStringList{"RegisterClient(tandrel,start-7)"});
        // The client must clear the variable once it has used it, so that the id isn't passed on
        // to processes started later.
        QVERIFY(!qEnvironmentVariableIsSet("DESKTOP_AUTOSTART_ID"));
        QCOMPARE(client_->name(), std::string("GNOME-Sitzungsverwaltung"));
        QCOMPARE(client_->reach(), HoldReach::Holds);
        client_.reset();
        // value(1) gives an empty string while the second call is still missing, so the check can
        // be repeated without reading past the list's end.
        QTRY_COMPARE(manager_->calls().value(1), "UnregisterClient(" + kClientPath + ")");
    }

    void answersAQuery_data() {
        QTest::addColumn<uint>("flags");
        QTest::addColumn<bool>("mayEnd");
        QTest::addColumn<HoldReach>("reach");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("nothing runs")
            << 0u << true << HoldReach::Holds << QStringList{kRespond + "(true,)"};
        // The order counts: the inhibitor has to be in place before the refusal goes out, or there
        // would be a moment in which nothing holds the session.
        QTest::newRow("runs hold it: inhibit, then refuse")
            << 0u << false << HoldReach::Holds
            << QStringList{kInhibit, kRespond + "(false," + kReason + ")"};
        // With the flag set the program is asked with HoldReach::None, and no Inhibit is expected
        // even though it answers that it may not end.
        QTest::newRow("forceful: cannot hold, only reports")
            << 1u << false << HoldReach::None << QStringList{kRespond + "(false," + kReason + ")"};
    }

    void answersAQuery() {
        QFETCH(uint, flags);
        QFETCH(bool, mayEnd);
        QFETCH(HoldReach, reach);
        QFETCH(QStringList, calls);
        QVERIFY(start());
        // Drops the RegisterClient call made by start(), so that only the answer to the signal is
        // compared.
        manager_->clearCalls();
        program_->mayEnd = mayEnd;
        manager_->emitSignal(kClientPath, kClientInterface, QStringLiteral("QueryEndSession"),
                             {flags});
        QTRY_COMPARE(manager_->calls(), calls);
        QCOMPARE(program_->queries, std::vector<HoldReach>{reach});
        // A query alone must not end the program, whatever the answer was.
        QCOMPARE(program_->endNow, 0);
    }

    void aRefusedQueryHoldsUntilTheProgramLetsGo() {
        QVERIFY(start());
        manager_->clearCalls();
        program_->mayEnd = false;
        client_->setHolding(true);  // the program began the marked runs while answering
        manager_->emitSignal(kClientPath, kClientInterface, QStringLiteral("QueryEndSession"),
                             {0u});
        // Inhibit and the response make two. The hold began before the query, so the refusal must
        // not add a second Inhibit.
        QTRY_COMPARE(manager_->calls().size(), 2);
        // Repeats both states on purpose: true while already holding and false after letting go
        // must send nothing, which leaves a single Uninhibit as the third call.
        client_->setHolding(true);
        client_->setHolding(false);
        client_->setHolding(false);
        QTRY_COMPARE(manager_->calls().size(), 3);
        // Gives a surplus call time to arrive; without the pause the comparison could pass too
        // early.
        QTest::qWait(100);
        QCOMPARE(manager_->calls(),
                 (QStringList{kInhibit, kRespond + "(false," + kReason + ")", "Uninhibit(42)"}));
        QVERIFY(program_->logged(4, "dennoch erzwingt"));
    }

    void theManagersLastWord_data() {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("endNow");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("cancelled");
        QTest::newRow("EndSession")
            << "EndSession" << QStringList{kRespond + "(true,)"} << 1 << "beendet die Sitzung" << 0;
        // Unlike EndSession, Stop ends the program without a response to the manager.
        QTest::newRow("Stop") << "Stop" << QStringList{} << 1 << "beendet das Programm" << 0;
        QTest::newRow("CancelEndSession")
            << "CancelEndSession" << QStringList{} << 0 << "Sitzungsende abgebrochen" << 1;
    }

    void theManagersLastWord() {
        QFETCH(QString, signal);
        QFETCH(QStringList, calls);
        QFETCH(int, endNow);
        QFETCH(QString, line);
        QFETCH(int, cancelled);
        QVERIFY(start());
        manager_->clearCalls();
        const QVariantList arguments = signal == "EndSession" ? QVariantList{0u} : QVariantList{};
        manager_->emitSignal(kClientPath, kClientInterface, signal, arguments);
        // Waits for the log line first. Two rows expect no calls, and an empty list would match at
        // once, before the signal had been delivered.
        QTRY_VERIFY(program_->logged(4, line.toStdString()));
        QTRY_COMPARE(manager_->calls(), calls);
        QCOMPARE(program_->endNow, endNow);
        QCOMPARE(program_->endCancelled, cancelled);
        // None of these signals may ask the program whether it may end; that is left to
        // QueryEndSession.
        QVERIFY(program_->queries.empty());
    }

    void requestsTheEnd_data() {
        QTest::addColumn<SessionEndMode>("mode");
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("refused");
        QTest::newRow("Abmelden") << SessionEndMode::Abmelden << "Logout(1)" << false;
        QTest::newRow("Herunterfahren") << SessionEndMode::Herunterfahren << "Shutdown()" << false;
        QTest::newRow("Neustart") << SessionEndMode::Neustart << "Reboot()" << false;
        QTest::newRow("refused") << SessionEndMode::Abmelden << "Logout(1)" << true;
    }

    void requestsTheEnd() {
        QFETCH(SessionEndMode, mode);
        QFETCH(QString, call);
        QFETCH(bool, refused);
        // Takes the member from the expected call: "Logout(1)" gives "Logout".
        if (refused) manager_->fail(call.section(QLatin1Char('('), 0, 0));
        QVERIFY(start());
        manager_->clearCalls();
        QCOMPARE(client_->requestEnd(mode), !refused);
        // No wait here: requestEnd() returns the manager's verdict, so the call has already been
        // recorded.
        QCOMPARE(manager_->calls(), QStringList{call});
        QCOMPARE(program_->logged(1, "lehnt"), refused);
    }

    void failsWhenAbsentOrRefusing_data() {
        QTest::addColumn<bool>("onBus");
        QTest::addColumn<QString>("why");
        QTest::newRow("absent") << false << "nicht auf dem Sitzungsbus";
        QTest::newRow("refuses") << true << "Anmeldung abgelehnt";
    }

    void failsWhenAbsentOrRefusing() {
        QFETCH(bool, onBus);
        QFETCH(QString, why);
        // Set in both rows, but it matters only when the manager is on the bus. The two reasons
        // must differ, so that an absent manager can be told from one that refuses.
        manager_->fail(QStringLiteral("RegisterClient"));
        if (onBus) QVERIFY(manager_->start());
        std::string reason;
        // Calls the function directly because start() would bring the manager up and discard the
        // reason.
        QVERIFY(!connectGnomeSession(connection_, program_->events, reason));
        QVERIFY2(QString::fromStdString(reason).contains(why), reason.c_str());
    }

    void anErrorAnswerIsLogged() {
        manager_->fail(QStringLiteral("Inhibit"));
        QVERIFY(start());
        client_->setHolding(true);
        QTRY_VERIFY(program_->logged(1, "nicht anhalten"));
        // The failed Inhibit gave no cookie, so letting go must not send an Uninhibit. Absence
        // can't be polled for, hence the fixed wait before the check.
        client_->setHolding(false);
        QTest::qWait(100);
        QVERIFY(!manager_->calls().join(' ').contains("Uninhibit"));
    }

private:
    // The manager has to be on the bus first, since connecting fails without it. Tests call fail()
    // for RegisterClient or Inhibit before this.
    bool start() {
        if (!manager_->start()) return false;
        std::string why;
        client_ = connectGnomeSession(connection_, program_->events, why);
        return client_ != nullptr;
    }

    // Declared first and so destroyed last, after everything that uses the bus.
    PrivateBus bus_;
    std::unique_ptr<Standin> manager_;
    std::unique_ptr<FakeProgram> program_;
    std::unique_ptr<SessionClient> client_;
    // QDBusConnection has no default constructor; this unconnected one stands until init()
    // replaces it.
    QDBusConnection connection_{QString()};
};

QTEST_GUILESS_MAIN(GnomeClientTest)
#include "gnome_test.moc"
