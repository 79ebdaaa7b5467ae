// The desktop program as a whole, in a child process, against stand-in session services on a
// private bus: which mechanism it announces, how a session end is held while the marked pair
// runs, how it ends the session afterwards, and how it ends itself with its save.
#include <QDBusObjectPath>
#include <QDir>
#include <QTest>

#include "tests/session/dbus/desktopchild.h"
#include "tests/session/dbus/desktopstandins.h"
#include "tests/session/dbus/privatebus.h"

using namespace tandrel::test;
using namespace tandrel::test::desktop;

namespace {

// An upper limit only: the waiting macros poll and go on as soon as their condition holds.
constexpr int kPatienceMs = 30000;
const QString kAnnounced = QStringLiteral("(1)Haupt:  Sitzungsende: ");
// Calls are recorded as text, the member first, then the object path in square brackets where it
// is noted, then the arguments in round ones. The tests append the arguments to this beginning.
const QString kGnomeRespond = "EndSessionResponse[" + kGnomeClientPath + "]";
const QString kLogind = QStringLiteral("logind (höchstens 30 s), nur begrenzt");

}  // namespace

class DesktopSessionTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests. If a check fails here, Qt Test runs none of them.
    void initTestCase() {
        QVERIFY(bus_.isRunning());
        // Both of the child's buses are pointed here: it must be ours, never the machine's.
        QVERIFY2(bus_.address().startsWith("unix:path=" + QDir::tempPath() + "/"),
                 qPrintable(bus_.address()));
        // A variable that is not set reads as an empty string, which cannot equal an address
        // starting with "unix:path=".
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS"})
            QVERIFY(bus_.address() != qEnvironmentVariable(name));
    }

    void init() {
        notes_ = std::make_unique<ArrivalNotes>([this] { return program_->targetArrived(); });
        // The locks keep to the notes made just before, so both are made anew for each test row,
        // in this order.
        locks_ = std::make_unique<DelayLocks>(*notes_);
    }

    // The services go first: their threads ask the program's folder.
    void cleanup() {
        services_.clear();
        // The locks were built on the notes and go before them.
        locks_.reset();
        // A test can fail before it starts the program, so the pointer is checked. The output has
        // to be printed before the child is dropped.
        if (program_ && QTest::currentTestFailed())
            qWarning("Ausgabe des Programms:\n%s\nProtokoll:\n%s", program_->output().constData(),
                     qPrintable(program_->logLines().join('\n')));
        program_.reset();
        notes_.reset();
    }

    void announcesTheMechanismAndEndsOnSigterm_data() {
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<QString>("announced");
        QTest::newRow("GNOME") << QStringList{"gnome"}
                               << "Abmelden und Herunterfahren werden aufgehalten über "
                                  "GNOME-Sitzungsverwaltung";
        // The portal is offered first here, so GNOME is not chosen merely for having come first.
        QTest::newRow("GNOME before the portal")
            << QStringList{"portal", "gnome"}
            << "Abmelden und Herunterfahren werden aufgehalten über GNOME-Sitzungsverwaltung";
        // The portal covers the session itself and logind what comes from outside it, so the
        // announcement has two parts.
        QTest::newRow("portal and logind")
            << QStringList{"portal", "logind"}
            << "Abmelden und Herunterfahren werden aufgehalten über Desktop-Portal; "
               "Herunterfahren außerhalb der Sitzung über " +
                   kLogind;
        QTest::newRow("logind only") << QStringList{"logind"}
                                     << "Abmelden kann in dieser Sitzung nicht aufgehalten "
                                        "werden; Herunterfahren außerhalb der Sitzung über " +
                                            kLogind;
        QTest::newRow("none") << QStringList{}
                              << "Abmelden und Herunterfahren können in dieser Sitzung nicht "
                                 "aufgehalten werden";
    }

    void announcesTheMechanismAndEndsOnSigterm() {
        QFETCH(QStringList, services);
        QFETCH(QString, announced);
        for (const QString& service : services) QVERIFY(offer(service));
        QVERIFY(startProgram());
        // The program starts in a process of its own, so its log line is waited for. The checks
        // after its end need no waiting.
        QTRY_VERIFY_WITH_TIMEOUT(program_->logged(kAnnounced + announced), kPatienceMs);
        program_->terminate();
        expectEndWithSave();
        QVERIFY(program_->logged("(4)Haupt:  Signal 15 empfangen, Programm wird beendet"));
        // Being ended by a signal is no session end, so the marked pair must not have run.
        QVERIFY(!program_->targetArrived());
    }

    // GNOME may close with either of two signals. The test is the same up to that point, and only
    // the last answer and the log line differ.
    void gnomeHoldsTheEndWhileTheMarkedPairRuns_data() {
        QTest::addColumn<QString>("lastWord");
        QTest::addColumn<QString>("logged");
        QTest::newRow("EndSession") << "EndSession"
                                    << "(4)Sitzung: GNOME beendet die Sitzung";
        QTest::newRow("Stop") << "Stop"
                              << "(4)Sitzung: GNOME beendet das Programm";
    }

    void gnomeHoldsTheEndWhileTheMarkedPairRuns() {
        QFETCH(QString, lastWord);
        QFETCH(QString, logged);
        QVERIFY(offer("gnome"));
        // The vector holds pointers, so this reference stays good even if more services are added.
        Standin& gnome = *services_.front();
        QVERIFY(startProgram());
        QTRY_VERIFY_WITH_TIMEOUT(
            program_->logged(kAnnounced + "Abmelden und Herunterfahren werden aufgehalten "
                                          "über GNOME-Sitzungsverwaltung"),
            kPatienceMs);
        // At the start the program only registers. It takes no inhibitor before a session end is
        // announced.
        QCOMPARE(gnome.calls(), QStringList{"RegisterClient(tandrel,)"});
        QVERIFY(!program_->targetArrived());
        // Emptied before each signal, so that the next comparison sees only what that signal
        // brought about.
        gnome.clearCalls();

        gnome.emitSignal(kGnomeClientPath, kGnomeClientInterface, "QueryEndSession", {0u});
        // Shutdown is the last call of the chain. Once it is there, the list is complete and can
        // be compared as a whole.
        QTRY_VERIFY_WITH_TIMEOUT(gnome.calls().contains("Shutdown()"), kPatienceMs);
        QVERIFY(program_->targetArrived());
        // The order matters: the inhibitor is taken before the query is answered with false, and
        // given back before the shutdown is asked for.
        QCOMPARE(gnome.calls(), (QStringList{"Inhibit(tandrel,0," + kReason + ",1)",
                                             kGnomeRespond + "(false," + kReason + ")",
                                             "Uninhibit(42)", "Shutdown()"}));
        // A call is noted as it is answered, just after it is recorded.
        QTRY_COMPARE_WITH_TIMEOUT(notes_->notes(), (QStringList{"Uninhibit: da", "Shutdown: da"}),
                                  kPatienceMs);
        for (const char* line :
             {"(4)Haupt:  System wird heruntergefahren.",
              "(4)Sitzung: GNOME hält das Sitzungsende an, bis die Läufe enden oder der Benutzer "
              "es in GNOMEs Dialog dennoch erzwingt",
              "(4)Sitzung: Herunterfahren bei GNOME-Sitzungsverwaltung erbeten"})
            QVERIFY2(program_->logged(QString::fromUtf8(line)), line);
        // written once the request has been answered
        QTRY_VERIFY_WITH_TIMEOUT(
            program_->logged("(4)Haupt:  System wird vom Programm heruntergefahren"), kPatienceMs);

        // The end asked for comes back as a query, which now passes.
        gnome.clearCalls();
        // The same signal as before, but now the program has asked for the end itself: it answers
        // true at once and takes no new inhibitor.
        gnome.emitSignal(kGnomeClientPath, kGnomeClientInterface, "QueryEndSession", {0u});
        QTRY_COMPARE_WITH_TIMEOUT(gnome.calls(), QStringList{kGnomeRespond + "(true,)"},
                                  kPatienceMs);
        // Agreeing to the query is not yet the end. The program waits for GNOME's last word.
        QVERIFY(!program_->hasExited());

        gnome.clearCalls();
        // EndSession carries a flags argument, Stop has none.
        const QVariantList arguments = lastWord == "EndSession" ? QVariantList{0u} : QVariantList{};
        gnome.emitSignal(kGnomeClientPath, kGnomeClientInterface, lastWord, arguments);
        expectEndWithSave();
        QVERIFY(program_->logged(logged));
        // EndSession is answered once more with true, Stop gets no answer.
        const QStringList answers =
            lastWord == "EndSession" ? QStringList{kGnomeRespond + "(true,)"} : QStringList{};
        // sent before the end, heard on the stand-in's thread maybe after it
        QTRY_COMPARE_WITH_TIMEOUT(callsOf(gnome, {"EndSessionResponse"}), answers, kPatienceMs);
        // The list was emptied before the last signal, so this shows that the end brings neither a
        // new hold nor a second request.
        QVERIFY(callsOf(gnome, {"Inhibit", "Shutdown", "Logout", "Reboot"}).isEmpty());
    }

    // The session goes on: the program says so and keeps working until it is ended.
    void aRefusedEndIsReported() {
        // Made directly and not through offer(), because the call to be refused is given as an
        // extra argument. As a local variable it is gone before cleanup() drops the program, also
        // when a check returns early.
        auto gnome = gnomeManager(bus_, *notes_, "Shutdown");
        QVERIFY(gnome);
        QVERIFY(startProgram());
        QTRY_VERIFY_WITH_TIMEOUT(program_->logLines().join('\n').contains(kAnnounced), kPatienceMs);
        gnome->emitSignal(kGnomeClientPath, kGnomeClientInterface, "QueryEndSession", {0u});
        const QString refused =
            "(1)Sitzung: GNOME-Sitzungsverwaltung lehnt Herunterfahren ab: "
            "org.freedesktop.DBus.Error.AccessDenied: abgelehnt";
        QTRY_VERIFY_WITH_TIMEOUT(program_->logged(refused), kPatienceMs);
        // The refusal comes after the run: the pair's work is done although the session stays.
        QVERIFY(program_->targetArrived());
        QVERIFY(!program_->hasExited());
        // The desktop's word stands: asked once, and nobody is asked behind its back.
        QCOMPARE(callsOf(*gnome, {"Shutdown"}), QStringList{"Shutdown()"});

        // The program still reacts to a signal after the refusal and ends in the usual way.
        program_->terminate();
        expectEndWithSave();
    }

    // The portal can hold a session end but is not asked to shut down. Each row names the service
    // that is asked instead, with the exact call it should get.
    void portalHoldsTheEndAndTheDesktopEndsTheSession_data() {
        QTest::addColumn<QString>("ender");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("logged");
        QTest::newRow("XFCE") << "xfce"
                              << "Shutdown(true)"
                              << "(4)Sitzung: Herunterfahren bei XFCE-Sitzungsverwaltung erbeten";
        QTest::newRow("KDE") << "kde"
                             << "logoutAndShutdown()"
                             << "(4)Sitzung: Herunterfahren bei KDE (org.kde.Shutdown) erbeten";
        QTest::newRow("no desktop manager: logind")
            << "logind"
            << "PowerOff(false)"
            << "(4)Sitzung: Herunterfahren bei logind erbeten";
    }

    void portalHoldsTheEndAndTheDesktopEndsTheSession() {
        QFETCH(QString, ender);
        QFETCH(QString, request);
        QFETCH(QString, logged);
        QVERIFY(offer("portal"));
        QVERIFY(offer(ender));
        // The portal was offered first and the ending service last, hence front() and back().
        Standin& portal = *services_.front();
        Standin& manager = *services_.back();
        // The name without arguments: "Shutdown(true)" gives "Shutdown", "logoutAndShutdown()"
        // gives "logoutAndShutdown".
        const QString requestMember = request.section('(', 0, 0);
        QVERIFY(startProgram());
        // A D-Bus signal reaches only those already listening. State changes are therefore sent
        // only after the program reports that it watches the session.
        QTRY_VERIFY_WITH_TIMEOUT(program_->logged("(4)Sitzung: Desktop-Portal überwacht die "
                                                  "Sitzung (" +
                                                  kPortalSession + ")"),
                                 kPatienceMs);
        QVERIFY(!program_->targetArrived());

        // State 2 asks whether the session may end, and the program holds it and runs the marked
        // pair. State 3, sent further down, is the end itself.
        emitPortalState(portal, 2);
        // Waits for the name alone and compares the arguments afterwards, so a wrong argument
        // shows up at once as a difference and not as a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!callsOf(manager, {requestMember}).isEmpty(), kPatienceMs);
        QVERIFY(program_->targetArrived());
        QCOMPARE(callsOf(manager, {requestMember}), QStringList{request});
        // Each service hears on a thread of its own: the portal's calls may be noted later.
        QTRY_COMPARE_WITH_TIMEOUT(callsOf(portal, {"Inhibit", "QueryEndResponse", "Close"}),
                                  (QStringList{"Inhibit(,1,{reason=" + kReason + "})",
                                               "QueryEndResponse(" + kPortalSession + ")",
                                               "Close[" + kPortalInhibitHandle + "]()"}),
                                  kPatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(notes_->notes().size(), 2, kPatienceMs);
        QStringList notes = notes_->notes();
        // The two notes come from two threads in either order. Sorting goes by character code, so
        // "Close" stands before "PowerOff", "Shutdown" and also the lower-case
        // "logoutAndShutdown".
        notes.sort();
        QCOMPARE(notes, (QStringList{"Close: da", requestMember + ": da"}));
        QVERIFY(
            program_->logged("(4)Sitzung: Desktop-Portal: Abmelden angehalten, bis die Läufe "
                             "enden"));
        QVERIFY(program_->logged(logged));

        emitPortalState(portal, 3);
        expectEndWithSave();
        QVERIFY(program_->logged("(4)Sitzung: Desktop-Portal meldet das Ende der Sitzung"));
        // Still a single request: the end reported by the portal does not make the program ask
        // again.
        QCOMPARE(callsOf(manager, {requestMember}), QStringList{request});
    }

    void logindDelaysAShutdownStartedOutside_data() {
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<QString>("announced");
        QTest::addColumn<QStringList>("released");
        QTest::newRow("logind only") << QStringList{"logind"}
                                     << "Abmelden kann in dieser Sitzung nicht aufgehalten "
                                        "werden; Herunterfahren außerhalb der Sitzung über " +
                                            kLogind
                                     << QStringList{"Sperre shutdown frei: da"};
        // logind has to be first in the list, as the test takes front() for it. The released notes
        // are written in sorted order, because the test sorts what it receives.
        QTest::newRow("GNOME session")
            << QStringList{"logind", "gnome"}
            << "Abmelden und Herunterfahren werden aufgehalten über GNOME-Sitzungsverwaltung; "
               "Herunterfahren außerhalb der Sitzung über " +
                   kLogind
            << QStringList{"Sperre shutdown frei: da", "Uninhibit: da"};
    }

    // A shutdown started outside the session: the delay lock is kept while the marked pair
    // runs, and the program asks no one for a shutdown that is already under way.
    void logindDelaysAShutdownStartedOutside() {
        QFETCH(QStringList, services);
        QFETCH(QString, announced);
        QFETCH(QStringList, released);
        for (const QString& service : services) QVERIFY(offer(service));
        Standin& logind = *services_.front();
        QVERIFY(startProgram());
        QTRY_VERIFY_WITH_TIMEOUT(program_->logged(kAnnounced + announced), kPatienceMs);
        // Both delay locks are taken at the start, not when a shutdown is announced.
        QVERIFY(locks_->held("shutdown"));
        QVERIFY(locks_->held("sleep"));
        QVERIFY(!program_->targetArrived());

        logind.emitSignal(kLogindPath, kLogindManager, "PrepareForShutdown", {true});
        // The lock is let go only after the marked pair has run, which the "da" in the notes below
        // confirms.
        QTRY_VERIFY_WITH_TIMEOUT(!locks_->held("shutdown"), kPatienceMs);
        // Each service hears on a thread of its own.
        QTRY_COMPARE_WITH_TIMEOUT(notes_->notes().size(), released.size(), kPatienceMs);
        QStringList notes = notes_->notes();
        notes.sort();
        QCOMPARE(notes, released);
        // The shutdown frees its own lock only, the one for sleep stays.
        QVERIFY(locks_->held("sleep"));
        for (const char* line :
             {"(4)Sitzung: logind kündigt das Herunterfahren an",
              "(1)Haupt:  Herunterfahren wird nur begrenzt aufgehalten, Vorgänge zum "
              "Herunterfahren laufen, solange es wartet",
              "(4)Sitzung: logind hält das Herunterfahren an, höchstens 30 s",
              "(4)Sitzung: logind darf herunterfahren"})
            QVERIFY2(program_->logged(QString::fromUtf8(line)), line);

        program_->terminate();
        expectEndWithSave();
        // EndSessionResponse is in the list as well: GNOME has asked nothing here, so there is
        // nothing to answer.
        for (const auto& service : services_)
            QVERIFY(callsOf(*service, {"PowerOff", "Reboot", "TerminateSession", "Shutdown",
                                       "Logout", "EndSessionResponse"})
                        .isEmpty());
        QVERIFY(!program_->logged("(4)Haupt:  System wird vom Programm heruntergefahren"));
    }

    void logindReportsWakingUp() {
        QVERIFY(offer("logind"));
        Standin& logind = *services_.front();
        QVERIFY(startProgram());
        QTRY_VERIFY_WITH_TIMEOUT(program_->logLines().join('\n').contains(kAnnounced), kPatienceMs);
        QVERIFY(locks_->held("sleep"));
        // Drops the calls from the start, so that the lock taken again after waking is the only
        // one in the list.
        logind.clearCalls();

        logind.emitSignal(kLogindPath, kLogindManager, "PrepareForSleep", {true});
        // The release must be seen before waking is signalled. After that the lock is taken again,
        // and the short time without it could be missed.
        QTRY_VERIFY_WITH_TIMEOUT(!locks_->held("sleep"), kPatienceMs);
        logind.emitSignal(kLogindPath, kLogindManager, "PrepareForSleep", {false});
        QTRY_VERIFY_WITH_TIMEOUT(
            program_->logged("(4)Haupt:  Aus dem Ruhezustand erwacht, fällige Zeitpunkte werden "
                             "ausgeführt"),
            kPatienceMs);
        QVERIFY(program_->logged("(4)Sitzung: aus dem Ruhezustand erwacht"));
        QTRY_VERIFY_WITH_TIMEOUT(locks_->held("sleep"), kPatienceMs);
        // Exactly one call: only the sleep lock is renewed, the shutdown lock was held all along.
        QCOMPARE(logind.calls(), QStringList{"Inhibit(sleep,Tandrel," + kReason + ",delay)"});
        QVERIFY(locks_->held("shutdown"));

        program_->terminate();
        expectEndWithSave();
        // Neither sleeping nor waking counts as a session end, so the marked pair has not run.
        QVERIFY(!program_->targetArrived());
    }

private:
    // Call it after the services have been offered. The result is false if the child could not be
    // started.
    bool startProgram() {
        program_ = std::make_unique<DesktopChild>(bus_.address());
        return program_->start();
    }

    // Puts a stand-in for the named service on the bus; the first offered is front().
    bool offer(const QString& service) {
        // Stays null for an unknown name, and the caller's QVERIFY then stops the test.
        std::unique_ptr<Standin> standin;
        if (service == "gnome") standin = gnomeManager(bus_, *notes_);
        if (service == "portal") standin = portal(bus_, *notes_);
        // Only logind gets the locks, since it is the one that hands them out.
        if (service == "logind") standin = logind(bus_, *locks_, *notes_);
        if (service == "xfce")
            standin = desktopManager(bus_, "org.xfce.SessionManager", "/org/xfce/SessionManager",
                                     "Shutdown", *notes_);
        if (service == "kde")
            standin =
                desktopManager(bus_, "org.kde.Shutdown", "/Shutdown", "logoutAndShutdown", *notes_);
        if (!standin) return false;
        services_.push_back(std::move(standin));
        return true;
    }

    // The session goes out as an object path and not as a plain string, because D-Bus tells the
    // two types apart. The state is one entry of a map, as an unsigned number.
    void emitPortalState(Standin& portal, uint state) {
        portal.emitSignal(kPortalPath, kPortalInhibitInterface, "StateChanged",
                          {QVariant::fromValue(QDBusObjectPath(kPortalSession)),
                           QVariantMap{{"screensaver-active", false}, {"session-state", state}}});
    }

    // Ended by itself with status 0, after stopping its runs and writing its end.
    void expectEndWithSave() {
        // A failed check leaves only this function. The calling test goes on to its next line but
        // still counts as failed.
        QTRY_VERIFY_WITH_TIMEOUT(program_->hasExited(), kPatienceMs);
        // Status 0 means the program caught the signal and left in order. A process killed by it
        // would not report 0.
        QCOMPARE(program_->exitStatus(), 0);
        QVERIFY(program_->savedAtEnd());
        QVERIFY(
            program_->logLines().join('\n').contains("(4)Haupt:  Vergleiche werden "
                                                     "abgebrochen: "));
    }

    // One bus serves all tests. The members below are made anew for each test row and emptied in
    // cleanup().
    PrivateBus bus_;
    std::unique_ptr<ArrivalNotes> notes_;
    std::unique_ptr<DelayLocks> locks_;
    // In the order of the offers, which the tests rely on when they take front() or back().
    std::vector<std::unique_ptr<Standin>> services_;
    std::unique_ptr<DesktopChild> program_;
};

// Runs the tests with an event loop but without a graphical application, so the test process
// itself needs no display.
QTEST_GUILESS_MAIN(DesktopSessionTest)
#include "desktop_session_test.moc"
