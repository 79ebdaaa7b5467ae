// The XSMP client against a stand-in manager in a child process: what it answers to each kind
// of save-yourself, what it registers, how it asks to end the session, and how it takes a
// vanished or missing manager.
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "session/xsmpclient.h"
#include "tests/session/dbus/fakeprogram.h"
#include "tests/session/xsmpstandin.h"

#include <X11/SM/SM.h>

using namespace tandrel;
using tandrel::test::FakeProgram;
using tandrel::test::StandInManager;

namespace {
// Upper bound for each wait. The QTRY macros return as soon as their condition holds, so only a
// failing test takes this long. It has to stay above the client's own 10 s patience, which one
// test below waits out.
constexpr int kPatienceMs = 20000;
const std::string kProgram = "/opt/tandrel/bin/tandrel-desktop";
// The two real queries are compared with int(reach) of the recorded HoldReach, so their numbers
// must stay equal to that enum's values. NoQuery is -1 and stands for an empty list of queries.
enum Query { NoQuery = -1, QueryHolds = 0, QueryBounded = 1 };
}  // namespace

class XsmpTest : public QObject {
    Q_OBJECT

private:
    // Holds the ICEAUTHORITY path and the socket path at which no manager listens.
    QTemporaryDir home_;
    // The manager and the recorder are made in init() and deleted in cleanup(), so no lines,
    // counts or logs carry over from one test or data row to the next.
    StandInManager* manager_ = nullptr;
    FakeProgram* recorder_ = nullptr;
    std::unique_ptr<SessionClient> client_;

    void connectToStandIn() {
        QVERIFY(manager_->start());
        std::string why;
        client_ = connectXsmp(manager_->address(), kProgram, recorder_->events, why);
        QVERIFY2(client_, why.c_str());
        QTRY_VERIFY_WITH_TIMEOUT(manager_->has("register"), kPatienceMs);
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // No authority entries: the stand-in lets local clients in without them.
        qputenv("ICEAUTHORITY", (home_.path() + "/iceauthority").toUtf8());
        // The tests pass their addresses explicitly. With the variable gone, nothing here can pick
        // up the session manager of the desktop the tests run on.
        qunsetenv("SESSION_MANAGER");
    }

    void init() {
        manager_ = new StandInManager;
        recorder_ = new FakeProgram;
    }

    // The client goes first, while the manager it is connected to and the recorder behind its
    // callbacks still exist.
    void cleanup() {
        client_.reset();
        delete manager_;
        delete recorder_;
    }

    void saveYourself_data() {
        QTest::addColumn<bool>("shutdown");
        QTest::addColumn<int>("saveType");
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("release");  // "", "holding" or "cancelled"
        QTest::addColumn<int>("query");
        QTest::addColumn<QString>("interactRequest");  // expected line, "" for none
        QTest::addColumn<QString>("interactDone");

        // Without shutdown the session goes on, so the program is not asked, even though style
        // "any" would allow an interaction.
        QTest::newRow("checkpoint: no query") << false << SmSaveBoth << SmInteractStyleAny << true
                                              << false << "" << int(NoQuery) << ""
                                              << "";
        // The full exchange: the client asks to interact, queries the program, reports 0 for "do
        // not cancel" and then finishes the save.
        QTest::newRow("any, nothing runs") << true << SmSaveBoth << SmInteractStyleAny << true
                                           << false << "" << int(QueryHolds) << "interact-request 1"
                                           << "interact-done 0";
        QTest::newRow("any, runs hold: cancelled")
            << true << SmSaveBoth << SmInteractStyleAny << false << false << "" << int(QueryHolds)
            << "interact-request 1"
            << "interact-done 1";
        // Style "errors" permits only error dialogs, so the request carries dialog type 0
        // (SmDialogError) instead of 1 (SmDialogNormal).
        QTest::newRow("errors, global: cancelled")
            << true << SmSaveGlobal << SmInteractStyleErrors << false << false << ""
            << int(QueryHolds) << "interact-request 0"
            << "interact-done 1";
        QTest::newRow("local save also asks")
            << true << SmSaveLocal << SmInteractStyleAny << false << false << "" << int(QueryHolds)
            << "interact-request 1"
            << "interact-done 1";
        // Style "none" leaves no way to interact and so no way to cancel. The program is still
        // queried, but with the bounded reach.
        QTest::newRow("none, nothing runs") << true << SmSaveGlobal << SmInteractStyleNone << true
                                            << false << "" << int(QueryBounded) << ""
                                            << "";
        // The program's "no" cannot cancel here. It only delays save-done until the hold is
        // released or, in the next row, until the manager calls the shutdown off.
        QTest::newRow("none, runs hold: done once released")
            << true << SmSaveBoth << SmInteractStyleNone << false << false << "holding"
            << int(QueryBounded) << ""
            << "";
        QTest::newRow("none, runs hold: done when the manager gives up")
            << true << SmSaveLocal << SmInteractStyleNone << false << false << "cancelled"
            << int(QueryBounded) << ""
            << "";
        QTest::newRow("interaction refused: done without query")
            << true << SmSaveBoth << SmInteractStyleAny << false << true << "" << int(NoQuery)
            << "interact-request 1"
            << "";
    }

    void saveYourself() {
        QFETCH(bool, shutdown);
        QFETCH(int, saveType);
        QFETCH(int, style);
        QFETCH(bool, answer);
        QFETCH(bool, refuse);
        QFETCH(QString, release);
        QFETCH(int, query);
        QFETCH(QString, interactRequest);
        QFETCH(QString, interactDone);
        connectToStandIn();
        recorder_->mayEnd = answer;
        if (refuse) manager_->send("refuse");

        manager_->send(QString("save %1 %2 %3").arg(saveType).arg(int(shutdown)).arg(style));
        if (release.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(manager_->has("save-done 1"), kPatienceMs);
        } else {
            // The query must have come before the absence of save-done means anything; otherwise
            // the save might simply not have been handled yet.
            QTRY_COMPARE_WITH_TIMEOUT(recorder_->queries.size(), size_t(1), kPatienceMs);
            // After a sync all that the client sent earlier has been reported, so a missing
            // save-done was really not sent.
            QVERIFY(manager_->sync());
            QVERIFY(!manager_->has("save-done 1"));
            QVERIFY(recorder_->logged(4, "nur verzögert"));
            // Reporting the hold must not finish the save either; only its end or the manager's
            // cancel does.
            client_->setHolding(true);
            QVERIFY(manager_->sync());
            QVERIFY(!manager_->has("save-done 1"));
            if (release == "holding")
                client_->setHolding(false);
            else
                manager_->send("cancelled");
            QTRY_VERIFY_WITH_TIMEOUT(manager_->has("save-done 1"), kPatienceMs);
            // The cancel is logged exactly when the manager sent one. A normal release must not
            // log it.
            QVERIFY(recorder_->logged(4, "abgebrochen") == (release == "cancelled"));
        }
        // Collects whatever else the client sent, so that the counts below would also see a
        // surplus line such as a second save-done.
        QVERIFY(manager_->sync());

        if (query == NoQuery) {
            QVERIFY(recorder_->queries.empty());
        } else {
            QCOMPARE(recorder_->queries.size(), size_t(1));
            QCOMPARE(int(recorder_->queries[0]), query);
        }
        // With an empty expectation this comparison says little, since no blank line is reported.
        // The filter on the next lines then does the work and rejects a request with any dialog
        // type.
        QCOMPARE(manager_->has(interactRequest), !interactRequest.isEmpty());
        if (interactRequest.isEmpty())
            QVERIFY(manager_->lines().filter("interact-request").isEmpty());
        QCOMPARE(manager_->has(interactDone), !interactDone.isEmpty());
        if (interactDone.isEmpty()) QVERIFY(manager_->lines().filter("interact-done").isEmpty());
        QCOMPARE(manager_->count("save-done 1"), 1);
        if (refuse) QVERIFY(recorder_->logged(4, "keine Rückfrage"));
        QCOMPARE(recorder_->endNow, 0);
        // A manager that gives up, or another client's cancel, calls the end off; the program
        // is told.
        QCOMPARE(recorder_->endCancelled, release == "cancelled" || refuse ? 1 : 0);
    }

    // The manager's cancel after the program's own refusal is only its echo: the program
    // keeps holding and ends the session itself once its runs are done.
    void theEchoOfTheProgramsOwnCancelChangesNothing() {
        connectToStandIn();
        recorder_->mayEnd = false;
        manager_->send(QString("save %1 1 %2").arg(SmSaveBoth).arg(SmInteractStyleAny));
        QTRY_VERIFY_WITH_TIMEOUT(manager_->has("interact-done 1"), kPatienceMs);
        manager_->send("cancelled");
        QVERIFY(manager_->sync());
        // The log line shows that a cancel has been handled. Without waiting for it, the zero
        // below could be read too early.
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->logged(4, "abgebrochen"), kPatienceMs);
        QCOMPARE(recorder_->endCancelled, 0);
    }

    void registersARestartThatTheProgramAccepts() {
        connectToStandIn();
        // The properties may arrive after the registration that connectToStandIn() waits for, so
        // they are collected first.
        QVERIFY(manager_->sync());
        QVERIFY(manager_->has(QString::fromStdString("prop RestartCommand " + kProgram)));
        QVERIFY(manager_->has(QString::fromStdString("prop CloneCommand " + kProgram)));
        QVERIFY(manager_->has(QString::fromStdString("prop Program " + kProgram)));
        QVERIFY(manager_->has(QString("prop RestartStyleHint %1").arg(SmRestartNever)));
        // The value depends on who runs the tests, so only the property's presence is checked.
        QVERIFY(!manager_->lines().filter("prop UserID ").isEmpty());
        QCOMPARE(client_->name(), std::string("XSMP (TandrelStandin)"));
        QCOMPARE(client_->reach(), HoldReach::Holds);
    }

    void dieEndsTheProgram() {
        connectToStandIn();
        manager_->send("die");
        QTRY_COMPARE_WITH_TIMEOUT(recorder_->endNow, 1, kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(manager_->has("close"), kPatienceMs);
        QVERIFY(recorder_->queries.empty());
    }

    void onlyLogoutIsAskedOfTheManager() {
        connectToStandIn();
        QVERIFY(!client_->requestEnd(SessionEndMode::Herunterfahren));
        QVERIFY(!client_->requestEnd(SessionEndMode::Neustart));
        QVERIFY(client_->requestEnd(SessionEndMode::Abmelden));
        // save type both, shutdown, interact style any, not fast, global
        QTRY_VERIFY_WITH_TIMEOUT(manager_->has("request-save 2 1 2 0 1"), kPatienceMs);
        // Only after the sync does a count of one prove that the two rejected modes sent no
        // request.
        QVERIFY(manager_->sync());
        QCOMPARE(manager_->lines().filter("request-save").size(), 1);
    }

    // XSMP has no answer to the request; a manager that ignores it is named in the log.
    void anUnansweredLogoutRequestIsLogged() {
        connectToStandIn();
        QVERIFY(client_->requestEnd(SessionEndMode::Abmelden));
        QTRY_VERIFY_WITH_TIMEOUT(manager_->has("request-save 2 1 2 0 1"), kPatienceMs);
        // A save-yourself counts as the manager's reaction, so the request above must not be
        // logged as unanswered. The wait is a fixed one because a missing log line cannot be
        // polled for.
        manager_->send("save 2 1 2");
        QTRY_VERIFY_WITH_TIMEOUT(manager_->has("save-done 1"), kPatienceMs);
        QTest::qWait(12000);  // past the client's patience of 10 s
        QVERIFY(!recorder_->logged(1, "nicht reagiert"));

        // This time no save follows. The message is due after about 10 s, well inside the 20 s
        // wait, and must name the manager.
        QVERIFY(client_->requestEnd(SessionEndMode::Abmelden));
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->logged(1, "nicht reagiert"), kPatienceMs);
        QVERIFY(recorder_->logged(1, "TandrelStandin"));
    }

    void aVanishedManagerIsLoggedAndTheProgramLivesOn() {
        connectToStandIn();
        manager_->send("vanish");
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->logged(1, "verloren"), kPatienceMs);
        // With the connection gone, changes of the hold must do no harm, and a logout request must
        // report failure so that the caller knows nobody was asked.
        client_->setHolding(true);
        client_->setHolding(false);
        QVERIFY(!client_->requestEnd(SessionEndMode::Abmelden));
        QCOMPARE(recorder_->endNow, 0);
        QVERIFY(recorder_->queries.empty());
    }

    void noManagerGivesNoClient() {
        std::string why;
        // A well-formed address whose socket does not exist, so it is the connecting that fails
        // and not the parsing.
        const std::string absent = "local/localhost:" + home_.path().toStdString() + "/absent";
        QVERIFY(!connectXsmp(absent, kProgram, recorder_->events, why));
        QVERIFY2(why.find("keine Verbindung") != std::string::npos, why.c_str());
        QVERIFY2(why.rfind("XSMP: ", 0) == 0, why.c_str());  // the layer puts "Sitzung: " before
        QVERIFY(why.find('\n') == std::string::npos);
        // Cleared so that the last check sees a reason given for the empty address and not the one
        // left from the call before.
        why.clear();
        QVERIFY(!connectXsmp("", kProgram, recorder_->events, why));
        QVERIFY(!why.empty());
    }

    // Taking the address also removes the variable: the second call finds nothing, and processes
    // started later do not inherit it.
    void theAddressIsTakenFromTheEnvironment() {
        qputenv("SESSION_MANAGER", "local/host:/tmp/.ICE-unix/42");
        QCOMPARE(takeSessionManagerAddress(), std::string("local/host:/tmp/.ICE-unix/42"));
        QVERIFY(!qEnvironmentVariableIsSet("SESSION_MANAGER"));
        QCOMPARE(takeSessionManagerAddress(), std::string());
    }
};

QTEST_GUILESS_MAIN(XsmpTest)
#include "xsmp_test.moc"
