#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QTest>

#include "session/portalclient.h"
#include "tests/session/dbus/fakeprogram.h"
#include "tests/session/dbus/privatebus.h"
#include "tests/session/dbus/standin.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInhibitInterface = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kSession = QStringLiteral("/org/freedesktop/portal/desktop/session/1_1/tandrel");
const QString kInhibitHandle = QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t1");
// The recorded form of a call: the empty first argument leaves nothing before the comma, and an
// option map is written in braces with its keys in sorted order, whatever order the client filled
// them in.
const QString kMonitor = QStringLiteral(
    "CreateMonitor(,{handle_token=tandrel_monitor,session_handle_token=tandrel_monitor})");
const QString kInhibit = QStringLiteral("Inhibit(,1,{reason=Tandrel überprüft Verzeichnisse})");
const QString kQueryEndResponse = "QueryEndResponse(" + kSession + ")";

// Answers CreateMonitor as the portal does: the handle now, the outcome as the request's
// Response signal.
QVariantList createMonitor(const QDBusMessage& call, QDBusConnection& bus) {
    const QVariantMap options = qdbus_cast<QVariantMap>(call.arguments().value(1));
    // The request path is built from the caller's unique bus name: ":1.5" becomes "1_5", giving
    // /org/freedesktop/portal/desktop/request/1_5/tandrel_monitor. The client can work out the
    // same path before it calls.
    QString sender = call.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request =
        kPath + "/request/" + sender + "/" + options.value("handle_token").toString();
    QDBusMessage response = QDBusMessage::createSignal(
        request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    response << 0u << QVariantMap{{QStringLiteral("session_handle"), kSession}};
    // The signal leaves before the method's reply, which is sent only after this function returns.
    // A client that subscribed to Response only on getting the reply would miss it.
    bus.send(response);
    return {QVariant::fromValue(QDBusObjectPath(request))};
}

}  // namespace

class PortalClientTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(bus_.isRunning()); }

    void init() {
        portal_ = std::make_unique<Standin>(bus_, kService, kPath);
        portal_->property(QStringLiteral("version"), 3u);
        portal_->answer(QStringLiteral("CreateMonitor"), createMonitor);
        portal_->answer(QStringLiteral("Inhibit"),
                        QVariantList{QVariant::fromValue(QDBusObjectPath(kInhibitHandle))});
        program_ = std::make_unique<FakeProgram>();
        connection_ = bus_.connect();
    }

    void cleanup() {
        client_.reset();
        portal_.reset();
        PrivateBus::disconnect(connection_);
    }

    void monitorsTheSessionThroughARequest() {
        QVERIFY(start());
        QTRY_VERIFY(program_->logged(4, "überwacht die Sitzung (" + kSession.toStdString()));
        QCOMPARE(portal_->calls(), QStringList{kMonitor});
        QCOMPARE(client_->name(), std::string("Desktop-Portal"));
        QCOMPARE(client_->reach(), HoldReach::Holds);
        // The portal client can hold the end of a session but not bring it about, so the request
        // is turned down.
        QVERIFY(!client_->requestEnd(SessionEndMode::Abmelden));
    }

    void followsTheSessionState_data() {
        QTest::addColumn<uint>("state");
        QTest::addColumn<bool>("mayEnd");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("queries");
        QTest::addColumn<int>("endNow");
        QTest::newRow("running") << 1u << true << QStringList{kMonitor} << 0 << 0;
        QTest::newRow("query-end, nothing runs")
            << 2u << true << QStringList{kMonitor, kQueryEndResponse} << 1 << 0;
        QTest::newRow("query-end, runs hold it: inhibit, then answer")
            << 2u << false << QStringList{kMonitor, kInhibit, kQueryEndResponse} << 1 << 0;
        QTest::newRow("ending") << 3u << true << QStringList{kMonitor} << 0 << 1;
    }

    void followsTheSessionState() {
        QFETCH(uint, state);
        QFETCH(bool, mayEnd);
        QFETCH(QStringList, calls);
        QFETCH(int, queries);
        QFETCH(int, endNow);
        QVERIFY(start());
        QTRY_COMPARE(portal_->calls().size(), 1);
        program_->mayEnd = mayEnd;
        emitState(state);
        // Waits until the client has handled the signal. In the "running" and "ending" rows the
        // call list stays as it was, so comparing it alone would pass before the signal had
        // arrived.
        QTRY_VERIFY(program_->logged(9, "Zustand " + std::to_string(state)));
        QTRY_COMPARE(portal_->calls(), calls);
        QCOMPARE(int(program_->queries.size()), queries);
        // The portal's hold has no time limit, unlike the bounded one of logind, and the query
        // must tell the program so.
        if (queries) QCOMPARE(program_->queries.front(), HoldReach::Holds);
        QCOMPARE(program_->endNow, endNow);
    }

    void theHoldEndsWithTheRuns() {
        QVERIFY(start());
        client_->setHolding(true);
        // The second call changes nothing and must not lead to a second Inhibit; nor may the query
        // that follows, as the hold is already in place. That makes three calls: CreateMonitor,
        // Inhibit, QueryEndResponse.
        client_->setHolding(true);
        program_->mayEnd = false;
        emitState(2);
        QTRY_COMPARE(portal_->calls().size(), 3);
        client_->setHolding(false);
        QTRY_COMPARE(portal_->calls().size(), 4);
        // Leaves time for a surplus call, such as a second Close, to turn up before the whole list
        // is compared.
        QTest::qWait(100);
        QCOMPARE(portal_->calls(), (QStringList{kMonitor, kInhibit, kQueryEndResponse,
                                                "Close[" + kInhibitHandle + "]()"}));
        // Letting go when the runs end is not a cancelled end; only the return to state 1 is.
        QCOMPARE(program_->endCancelled, 0);
        emitState(1);  // back to running: the user called the end off
        QTRY_COMPARE(program_->endCancelled, 1);
    }

    void failsWhenAbsentOrTooOld_data() {
        QTest::addColumn<bool>("onBus");
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<QString>("why");
        QTest::newRow("absent") << false << QVariant(3u) << "nicht auf dem Sitzungsbus";
        QTest::newRow("version 2") << true << QVariant(2u) << "Version 2";
        QTest::newRow("no Inhibit interface") << true << QVariant() << "keine Inhibit";
    }

    void failsWhenAbsentOrTooOld() {
        QFETCH(bool, onBus);
        QFETCH(QVariant, version);
        QFETCH(QString, why);
        portal_ = std::make_unique<Standin>(bus_, kService, kPath);
        if (version.isValid()) portal_->property(QStringLiteral("version"), version);
        if (onBus) QVERIFY(portal_->start());
        std::string reason;
        QVERIFY(!connectPortal(connection_, program_->events, reason));
        QVERIFY2(QString::fromStdString(reason).contains(why), reason.c_str());
        // Property reads are not recorded, so an empty list shows that the client gave up before
        // it made a method call.
        QVERIFY(portal_->calls().isEmpty());
    }

    // A refused CreateMonitor does not undo the connection: start() still succeeds and the failure
    // shows in the log. A refused Inhibit returns no request handle, so letting go has nothing to
    // close.
    void errorAnswersAreLogged() {
        portal_->fail(QStringLiteral("CreateMonitor"));
        portal_->fail(QStringLiteral("Inhibit"));
        QVERIFY(start());
        QTRY_VERIFY(program_->logged(1, "überwacht die Sitzung nicht"));
        client_->setHolding(true);
        QTRY_VERIFY(program_->logged(1, "nicht anhalten"));
        client_->setHolding(false);
        QTest::qWait(100);
        QVERIFY(!portal_->calls().join(' ').contains("Close"));
    }

private:
    bool start() {
        if (!portal_->start()) return false;
        std::string why;
        client_ = connectPortal(connection_, program_->events, why);
        return client_ != nullptr;
    }

    // The session-state value stays a uint all the way, so it crosses the bus as an unsigned
    // number inside the option map.
    void emitState(uint state) {
        portal_->emitSignal(kPath, kInhibitInterface, QStringLiteral("StateChanged"),
                            {QVariant::fromValue(QDBusObjectPath(kSession)),
                             QVariantMap{{QStringLiteral("screensaver-active"), false},
                                         {QStringLiteral("session-state"), state}}});
    }

    PrivateBus bus_;
    std::unique_ptr<Standin> portal_;
    std::unique_ptr<FakeProgram> program_;
    std::unique_ptr<SessionClient> client_;
    QDBusConnection connection_{QString()};
};

QTEST_GUILESS_MAIN(PortalClientTest)
#include "portal_test.moc"
