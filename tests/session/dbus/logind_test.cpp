#include <poll.h>
#include <unistd.h>

#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QTest>

#include "session/logindclient.h"
#include "tests/session/dbus/fakeprogram.h"
#include "tests/session/dbus/privatebus.h"
#include "tests/session/dbus/standin.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kShutdownLock =
    QStringLiteral("Inhibit(shutdown,Tandrel,Tandrel überprüft Verzeichnisse,delay)");
const QString kSleepLock =
    QStringLiteral("Inhibit(sleep,Tandrel,Tandrel überprüft Verzeichnisse,delay)");

// The locks handed out: a lock is held while any copy of its pipe's write end is open.
class Locks {
public:
    ~Locks() {
        for (const auto& [what, fd] : locks_) ::close(fd);
    }

    QVariantList take(const QDBusMessage& call) {
        int ends[2];
        if (::pipe(ends) != 0) return {};
        // QDBusUnixFileDescriptor duplicates the number it is given, so the original write end is
        // closed right after. Left open here, it would make held() report the lock as held for
        // good.
        const QDBusUnixFileDescriptor handed(ends[1]);
        ::close(ends[1]);
        QMutexLocker lock(&mutex_);
        locks_.emplace_back(call.arguments().value(0).toString(), ends[0]);
        return {QVariant::fromValue(handed)};
    }

    // The newest lock of this kind is still held.
    bool held(const QString& what) const {
        QMutexLocker lock(&mutex_);
        // Searches from the back because a lock given up is later replaced by a new one of the
        // same kind. With shutdown, sleep, shutdown in the list, "shutdown" means the third entry,
        // not the released first one.
        for (auto it = locks_.rbegin(); it != locks_.rend(); ++it) {
            if (it->first != what) continue;
            pollfd end{it->second, POLLIN, 0};
            // The read end of an empty pipe has no event while a write end is open, so poll
            // returns 0 at once. When the last write end closes, POLLHUP makes it return 1.
            return ::poll(&end, 1, 0) == 0;
        }
        return false;
    }

private:
    mutable QMutex mutex_;
    std::vector<std::pair<QString, int>> locks_;
};

}  // namespace

class LogindClientTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(bus_.isRunning()); }

    void init() {
        locks_ = std::make_shared<Locks>();
        logind_ = std::make_unique<Standin>(bus_, kService, kPath);
        logind_->property(QStringLiteral("InhibitDelayMaxUSec"),
                          QVariant::fromValue(30'000'000ull));
        logind_->property(QStringLiteral("Id"), QStringLiteral("c9"));
        logind_->answer(QStringLiteral("Inhibit"),
                        [locks = locks_](const QDBusMessage& call, QDBusConnection&) {
                            return locks->take(call);
                        });
        logind_->answer(QStringLiteral("GetSessionByPID"),
                        QVariantList{QVariant::fromValue(QDBusObjectPath(
                            QStringLiteral("/org/freedesktop/login1/session/c9")))});
        program_ = std::make_unique<FakeProgram>();
        connection_ = bus_.connect();
    }

    void cleanup() {
        client_.reset();
        logind_.reset();
        locks_.reset();
        PrivateBus::disconnect(connection_);
    }

    void takesDelayLocksAtStartAndGivesThemBack() {
        QVERIFY(start());
        QCOMPARE(logind_->calls(), (QStringList{kShutdownLock, kSleepLock}));
        QVERIFY(locks_->held("shutdown"));
        QVERIFY(locks_->held("sleep"));
        QCOMPARE(client_->reach(), HoldReach::Bounded);
        client_.reset();
        // Qt may still hold its copy of a descriptor from a reply not yet freed.
        QTRY_VERIFY(!locks_->held("shutdown"));
        QTRY_VERIFY(!locks_->held("sleep"));
    }

    // The property is in microseconds: 30'000'000 must show as 30 s in the name. The invalid
    // QVariant removes the property set by init(), so the client's read gets an error and the name
    // must say 5 s.
    void namesItsBound_data() {
        QTest::addColumn<QVariant>("delay");
        QTest::addColumn<QString>("name");
        QTest::newRow("30 s") << QVariant::fromValue(30'000'000ull) << "logind (höchstens 30 s)";
        QTest::newRow("not told: logind's default") << QVariant() << "logind (höchstens 5 s)";
    }

    void namesItsBound() {
        QFETCH(QVariant, delay);
        QFETCH(QString, name);
        logind_->property(QStringLiteral("InhibitDelayMaxUSec"), delay);
        QVERIFY(start());
        QCOMPARE(QString::fromStdString(client_->name()), name);
    }

    void holdsAShutdownWhileRunsGo_data() {
        QTest::addColumn<bool>("mayEnd");
        QTest::newRow("nothing runs: let go at once") << true;
        QTest::newRow("runs: kept until they end") << false;
    }

    void holdsAShutdownWhileRunsGo() {
        QFETCH(bool, mayEnd);
        QVERIFY(start());
        program_->mayEnd = mayEnd;
        prepareFor(QStringLiteral("PrepareForShutdown"), true);
        QTRY_COMPARE(program_->queries, std::vector<HoldReach>{HoldReach::Bounded});
        if (!mayEnd) {
            client_->setHolding(true);
            // Gives a lock dropped too early the time to show: while runs go on, only
            // setHolding(false) may release it.
            QTest::qWait(100);
            QVERIFY(locks_->held("shutdown"));
            client_->setHolding(false);
        }
        QVERIFY(!locks_->held("shutdown"));
        QVERIFY(locks_->held("sleep"));
        prepareFor(QStringLiteral("PrepareForShutdown"), false);
        QTRY_VERIFY(locks_->held("shutdown"));
        // The third call is the lock taken anew once the shutdown was called off; it is the one
        // held() looks at now.
        QCOMPARE(logind_->calls(), (QStringList{kShutdownLock, kSleepLock, kShutdownLock}));
        QCOMPARE(program_->endNow, 0);
        QCOMPARE(program_->endCancelled, 1);  // called off: the program holds it no more
    }

    // The end of the runs gives up the lock only after an announced shutdown. Two calls are the
    // locks taken at start, so none was swapped in between.
    void lettingGoWithoutAShutdownKeepsTheLock() {
        QVERIFY(start());
        client_->setHolding(true);
        client_->setHolding(false);
        QTest::qWait(100);
        QVERIFY(locks_->held("shutdown"));
        QCOMPARE(logind_->calls().size(), 2);
    }

    // Sleep is not put to the program as a query: the lock simply goes. wokeUp rises only with the
    // second signal, and a new sleep lock must follow to cover the next sleep.
    void sleepsAndWakes() {
        QVERIFY(start());
        prepareFor(QStringLiteral("PrepareForSleep"), true);
        QTRY_VERIFY(!locks_->held("sleep"));
        QVERIFY(locks_->held("shutdown"));
        QCOMPARE(program_->wokeUp, 0);
        prepareFor(QStringLiteral("PrepareForSleep"), false);
        QTRY_VERIFY(locks_->held("sleep"));
        QCOMPARE(program_->wokeUp, 1);
        QCOMPARE(logind_->calls(), (QStringList{kShutdownLock, kSleepLock, kSleepLock}));
        QVERIFY(program_->queries.empty());
    }

    void requestsTheEnd_data() {
        QTest::addColumn<SessionEndMode>("mode");
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QString>("refuse");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("done");
        const QString byPid = QStringLiteral("GetSessionByPID(%1)").arg(::getpid());
        QTest::newRow("Herunterfahren") << SessionEndMode::Herunterfahren << ""
                                        << "" << QStringList{"PowerOff(false)"} << true;
        QTest::newRow("Neustart") << SessionEndMode::Neustart << ""
                                  << "" << QStringList{"Reboot(false)"} << true;
        QTest::newRow("Abmelden, session from the environment")
            << SessionEndMode::Abmelden << "c7"
            << "" << QStringList{"TerminateSession(c7)"} << true;
        QTest::newRow("Abmelden, session from logind")
            << SessionEndMode::Abmelden << ""
            << "" << QStringList{byPid, "TerminateSession(c9)"} << true;
        QTest::newRow("PowerOff refused") << SessionEndMode::Herunterfahren << ""
                                          << "PowerOff" << QStringList{"PowerOff(false)"} << false;
        QTest::newRow("session unknown") << SessionEndMode::Abmelden << ""
                                         << "GetSessionByPID" << QStringList{byPid} << false;
    }

    void requestsTheEnd() {
        QFETCH(SessionEndMode, mode);
        QFETCH(QString, sessionId);
        QFETCH(QString, refuse);
        QFETCH(QStringList, calls);
        QFETCH(bool, done);
        if (!refuse.isEmpty()) logind_->fail(refuse);
        if (sessionId.isEmpty())
            qunsetenv("XDG_SESSION_ID");
        else
            qputenv("XDG_SESSION_ID", sessionId.toUtf8());
        QVERIFY(start());
        // Drops the two Inhibit calls made at start, leaving only those of requestEnd().
        logind_->clearCalls();
        QCOMPARE(client_->requestEnd(mode), done);
        QCOMPARE(logind_->calls(), calls);
        QCOMPARE(program_->logged(1, "logind"), !done);
        qunsetenv("XDG_SESSION_ID");
    }

    void failsWhenAbsentOrRefusing_data() {
        QTest::addColumn<bool>("onBus");
        QTest::addColumn<QString>("why");
        QTest::newRow("absent") << false << "nicht auf dem Systembus";
        QTest::newRow("no lock") << true << "keine Sperre";
    }

    void failsWhenAbsentOrRefusing() {
        QFETCH(bool, onBus);
        QFETCH(QString, why);
        logind_->fail(QStringLiteral("Inhibit"));
        if (onBus) QVERIFY(logind_->start());
        std::string reason;
        QVERIFY(!connectLogind(connection_, program_->events, reason));
        QVERIFY2(QString::fromStdString(reason).contains(why), reason.c_str());
    }

private:
    bool start() {
        if (!logind_->start()) return false;
        std::string why;
        client_ = connectLogind(connection_, program_->events, why);
        return client_ != nullptr;
    }

    void prepareFor(const QString& signal, bool starting) {
        logind_->emitSignal(kPath, kManager, signal, {starting});
    }

    PrivateBus bus_;
    std::shared_ptr<Locks> locks_;
    std::unique_ptr<Standin> logind_;
    std::unique_ptr<FakeProgram> program_;
    std::unique_ptr<SessionClient> client_;
    QDBusConnection connection_{QString()};
};

QTEST_GUILESS_MAIN(LogindClientTest)
#include "logind_test.moc"
