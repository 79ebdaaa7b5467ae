/*
 * Drives the core through the end of a session, with timers, session and display replaced by fakes
 * that record what was asked of them. WMQueryEndSession answers whether the end may pass. When it
 * refuses, the shutdown state starts at 1, and the end of the hold time and the end of the last
 * run lead it to 7, where the program ends the session itself. The other tests take the ways
 * around that path: requests that pass at once, the immediate button, an end that cannot be held
 * and an end that is called off.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fakes/corefixture.h"

namespace tandrel {
namespace {

using namespace test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Tests that need pairs call pairs() first, and again after restartCore() before they touch
// second(), because shut_ is null at the start and points to a job file that belongs to one core.
class ShutdownTest : public CoreFixture {
protected:
    // Pair 1 runs at shutdown, pair 2 not.
    TVorgangsliste& pairs(const std::string& settings = "") {
        // The extra settings follow the [Hauptprogramm] heading directly, so a key such as
        // Haltezeit=7001 lands in that section. The file has to be written before IniLesen reads
        // it.
        writeSettings("[Data]\nAnzSync=5\n[Hauptprogramm]\n" + settings);
        core.IniLesen();
        std::filesystem::create_directories(dir / "quelle");
        shut_ = &load(jobFile(
            "shut.kvd", "[Allgemein]\nAnzahl=2\nVersion=2\n[Vorgang 1]\nHerkunft=" +
                            dir / "quelle" + "\nZiel=" + dir / "ziel" +
                            "\nArt=2\nHerunterfahren=1\n[Vorgang 2]\nHerkunft=" + dir / "quelle" +
                            "\nZiel=" + dir / "ziel2" + "\nArt=2\n"));
        return *shut_;
    }
    TVergleichThread& second() { return shut_->Paare.back(); }
    TVorgangsliste* shut_ = nullptr;
};

// The state adds up like flags: 1 for the intercepted end, 2 when the hold time is over, 4 when
// the runs are done. Hold time first gives 1 + 2 = 3, then 3 + 4 = 7; runs first gives 1 + 4 = 5,
// then 5 + 2 = 7. At 3 and at 5 the session must still be untouched.
TEST_F(ShutdownTest, InterceptedWhileARunGoesOnThenEndedWhenBothConditionsAreMet) {
    // Either order: hold time first (1 -> 3 -> 7) or the runs first (1 -> 5 -> 7).
    for (const bool holdTimeFirst : {true, false}) {
        SCOPED_TRACE(holdTimeFirst ? "hold time first" : "runs first");
        // The first round leaves its core at state 7, which lets requests pass, so the second
        // order needs a new core. The recorded calls are emptied as well, or the exact match on
        // session.ended would count both rounds.
        restartCore();
        session.ended.clear();
        display.calls.clear();
        pairs("Haltezeit=7001\n");
        // Emptied after pairs(), because the exact list of log lines below leaves no room for
        // lines written while loading.
        writeFile(dir / "Main.log", "");
        EXPECT_EQ(timer2.interval(), 7001);
        EXPECT_FALSE(core.WMQueryEndSession());
        EXPECT_EQ(core.shutdownState(), 1);
        EXPECT_EQ(core.runningCount(), 1);
        EXPECT_TRUE(timer2.enabled());
        EXPECT_THAT(display.calls,
                    ::testing::IsSupersetOf({"hideMainWindow", "showShutdownWindow"}));
        EXPECT_THAT(logLines("Haupt"),
                    ElementsAre("(4)Haupt:  System wird heruntergefahren.",
                                "(8)Haupt:  Herunterfahren wegen Synchronisierung unterbrochen",
                                "(9)Haupt:  Sync wegen Herunterfahren bricht Shutdown ab",
                                "(9)Haupt:  Shutdownfänger Status: 1"));
        EXPECT_FALSE(core.WMQueryEndSession());  // asked again meanwhile: refused
        EXPECT_TRUE(logged("(9)Haupt:  Kein Herunterfahren bearbeitet, da Sync läuft!"));

        if (holdTimeFirst) {
            // The test plays the expiry of the hold timer by calling its handler; no real time
            // passes.
            core.Timer2Timer();
            EXPECT_EQ(core.shutdownState(), 3);
            EXPECT_TRUE(logged("(9)Haupt:  Nach Zeitfreigabe Status:3"));
            EXPECT_THAT(session.ended, IsEmpty());
            finishRuns();
        } else {
            finishRuns();
            EXPECT_EQ(core.shutdownState(), 5);
            EXPECT_TRUE(logged("(9)Liste: Schutdownstatus nach Threadende: 5"));
            EXPECT_THAT(session.ended, IsEmpty());
            core.Timer2Timer();
        }
        EXPECT_EQ(core.shutdownState(), 7);
        EXPECT_FALSE(timer2.enabled());
        // Exactly one entry: reaching 7 ends the session once, whichever condition came last.
        EXPECT_THAT(session.ended, ElementsAre(SessionEndMode::Herunterfahren));
        EXPECT_TRUE(logged("(4)Haupt:  System wird vom Programm heruntergefahren"));
        // The request the program's own session end causes passes.
        EXPECT_TRUE(core.WMQueryEndSession());
    }
}

// Three reasons not to hold the end: shutdown runs are switched off, no pair is marked, or the
// marked pair ran too recently. The state goes straight to 7, which here means that the request
// passed, not that the program ended the session.
TEST_F(ShutdownTest, RequestsThatPassAtOnce) {
    struct Case {
        const char* name;
        std::string settings;
        bool markPair;
        bool runningBefore;
        std::string line;
    };
    const Case cases[] = {
        {"shutdown runs disabled, a run going on", "Shut=0\n", true, true,
         "(9)Haupt:  Kein Sync zum Herunterfahren erlaubt"},
        {"nothing marked, nothing running", "", false, false,
         "(9)Haupt:  Kein Sync zum Herunterfahren nötig"},
        {"the marked pair waits for its wait time", "Wartezeit=10\n", true, false,
         "(9)Haupt:  Kein Sync zum Herunterfahren nötig"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartCore();
        TVergleichThread& marked = pairs(c.settings).Paare.front();
        // The job file marks pair 1 with Herunterfahren=1, so the case without a mark has to take
        // it away after loading.
        marked.AEnde = c.markPair;
        marked.Letzte = clock.now();  // ran just now
        // With Shut=0 even a run that is already going does not hold the end.
        if (c.runningBefore) core.Auftraganhaengen(&second(), true);
        EXPECT_TRUE(core.WMQueryEndSession());
        EXPECT_EQ(core.shutdownState(), 7);
        EXPECT_TRUE(logged(c.line));
        EXPECT_TRUE(logged("(9)Haupt:  Sync wegen Herunterfahren läßt Shutdown weiterfahren"));
        EXPECT_TRUE(logged("(9)Haupt:  Shutdownfänger Status: 7"));
        // Passing is not ending it ourselves, not even when a run ends afterwards.
        finishRuns();
        EXPECT_THAT(session.ended, IsEmpty());
    }
}

// Pair 1 loses its mark, so the run that holds the session is the one of pair 2, started by an
// ordinary request. The way is the same as for a marked pair: 1, then 5 after the run, then the
// end with the hold time.
TEST_F(ShutdownTest, ARunOfAnotherTriggerHoldsTheSessionToo) {
    pairs().Paare.front().AEnde = false;
    core.Auftraganhaengen(&second(), true);
    EXPECT_FALSE(core.WMQueryEndSession());
    EXPECT_EQ(core.shutdownState(), 1);
    finishRuns();
    EXPECT_EQ(core.shutdownState(), 5);
    core.Timer2Timer();
    EXPECT_EQ(session.ended.size(), 1u);
}

// Calls Shutmedown directly, without a request to end the session before it. Choice 3 is the one
// that ends nothing and logs nothing.
TEST_F(ShutdownTest, TheChosenModeEndsTheSession) {
    struct Case {
        int choice;
        std::vector<SessionEndMode> ended;
        std::string line;
    };
    const Case cases[] = {
        {0,
         {SessionEndMode::Herunterfahren},
         "(4)Haupt:  System wird vom Programm heruntergefahren"},
        {1, {SessionEndMode::Neustart}, "(4)Haupt:  System wird vom Programm neugestartet"},
        {2, {SessionEndMode::Abmelden}, "(4)Haupt:  Benutzer wird vom Programm ausgeloggt"},
        {3, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        session.ended.clear();
        writeFile(dir / "Main.log", "");
        display.shutdownChoice_ = c.choice;
        core.Shutmedown();
        EXPECT_EQ(session.ended, c.ended);
        if (!c.line.empty()) {
            EXPECT_TRUE(logged(c.line));
        } else {
            EXPECT_TRUE(logLines("Haupt").empty());
        }
    }
}

// Pair 1 is marked and idle, so a request would normally be refused and start its run. After the
// button it passes, and the running count stays 0.
TEST_F(ShutdownTest, TheImmediateButtonEndsTheSessionAndStopsTheInterception) {
    pairs();
    display.shutdownChoice_ = 1;
    core.ShutsofortClick();
    EXPECT_THAT(session.ended, ElementsAre(SessionEndMode::Neustart));
    EXPECT_TRUE(logged("(2)Main: Shutdown durch Button sofort gestartet"));
    // The request it causes is not intercepted: nothing is queued and it passes.
    EXPECT_TRUE(core.WMQueryEndSession());
    EXPECT_EQ(core.runningCount(), 0);
}

TEST_F(ShutdownTest, TheImmediateButtonStopsTheRunsBeforeItEndsTheSessionOnce) {
    pairs("Haltezeit=60001\n");
    core.Auftraganhaengen(&second(), true);
    EXPECT_FALSE(core.WMQueryEndSession());
    // Pair 2 was started by hand, pair 1 by its mark when the request came in. The abort line
    // below reports the same count.
    ASSERT_EQ(core.runningCount(), 2);
    display.shutdownChoice_ = 2;
    core.ShutsofortClick(std::chrono::seconds(60));
    EXPECT_EQ(core.runningCount(), 0);
    EXPECT_TRUE(logged("(4)Haupt:  Vergleiche werden abgebrochen: 2"));
    EXPECT_THAT(session.ended, ElementsAre(SessionEndMode::Abmelden));
    // The button does not wait for the hold time of 60001 ms: the state goes to 7 and the timer is
    // switched off, so that its expiry cannot end the session again.
    EXPECT_EQ(core.shutdownState(), 7);
    EXPECT_FALSE(timer2.enabled());
    // The request the button causes passes; runs that end later end nothing a second time.
    EXPECT_TRUE(core.WMQueryEndSession());
    // Carries out what the stopped runs still left for the main thread; none of it may add a
    // second session end.
    mainThread.runPending();
    EXPECT_EQ(session.ended.size(), 1u);
    // Should the session go on after all, the program still starts runs.
    core.Auftraganhaengen(&second(), true);
    EXPECT_EQ(core.runningCount(), 1);
}

// With a reach of Bounded or None the marked pair is started all the same, but the state goes to 7
// at once, the hold timer stays off and no window is shown or hidden. The level 1 line tells the
// user what to expect of the runs, and it is left out when no pair is marked.
TEST_F(ShutdownTest, AnEndThatCannotBeHeldRunsTheMarkedPairsButClaimsNoHold) {
    struct Case {
        HoldReach reach;
        bool marked;
        std::string line;  // empty: nothing to say
    };
    const Case cases[] = {
        {HoldReach::Bounded, true,
         "(1)Haupt:  Herunterfahren wird nur begrenzt aufgehalten, Vorgänge zum Herunterfahren "
         "laufen, solange es wartet"},
        {HoldReach::None, true,
         "(1)Haupt:  Herunterfahren kann nicht aufgehalten werden, Vorgänge zum Herunterfahren "
         "werden abgebrochen"},
        {HoldReach::Bounded, false, ""},
    };
    for (const Case& c : cases) {
        // Doubling the reach leaves room for the mark, so each case gets a number of its own in
        // the trace.
        SCOPED_TRACE(static_cast<int>(c.reach) * 2 + c.marked);
        restartCore();
        display.calls.clear();
        session.ended.clear();
        pairs().Paare.front().AEnde = c.marked;
        writeFile(dir / "Main.log", "");
        // False while runs go: a delay waits for them.
        EXPECT_EQ(core.WMQueryEndSession(c.reach), !c.marked);
        EXPECT_EQ(core.runningCount(), c.marked ? 1 : 0);
        EXPECT_EQ(core.shutdownState(), 7);
        // State 7 alone does not mean that nothing is held: while the run goes on this stays true,
        // and it turns false once finishRuns() is through.
        EXPECT_EQ(core.holdsSessionEnd(), c.marked);
        EXPECT_FALSE(timer2.enabled());
        EXPECT_THAT(display.calls, ::testing::Not(::testing::Contains("showShutdownWindow")));
        EXPECT_THAT(display.calls, ::testing::Not(::testing::Contains("hideMainWindow")));
        std::vector<std::string> levelOne = logLines();
        // Drops the lines of other levels, so that the check covers exactly what is said at level
        // 1.
        std::erase_if(levelOne, [](const std::string& line) { return !line.starts_with("(1)"); });
        if (c.line.empty()) {
            EXPECT_THAT(levelOne, IsEmpty());
        } else {
            EXPECT_THAT(levelOne, ElementsAre(c.line));
        }
        // The session ends by itself: the program does not end it again.
        finishRuns();
        EXPECT_FALSE(core.holdsSessionEnd());
        EXPECT_THAT(session.ended, IsEmpty());
        EXPECT_TRUE(core.WMQueryEndSession());
    }
}

// The user called the end off, or a shutdown was: the runs go on as ordinary runs, nothing
// ends the session afterwards, and the next end runs the marked pairs again.
TEST_F(ShutdownTest, AnEndCalledOffIsForgotten) {
    for (const HoldReach reach : {HoldReach::Holds, HoldReach::Bounded}) {
        SCOPED_TRACE(static_cast<int>(reach));
        restartCore();
        session.ended.clear();
        display.calls.clear();
        pairs("Haltezeit=7001\n");
        writeFile(dir / "Main.log", "");
        EXPECT_FALSE(core.WMQueryEndSession(reach));
        ASSERT_EQ(core.runningCount(), 1);
        // Sets the state back to 0 and stops the timer, but leaves the run alone. When that run
        // ends, the state has to stay 0 instead of gaining the 4 for finished runs, or a later
        // timer tick could end a session the user wanted to keep.
        core.sessionEndCancelled();
        EXPECT_EQ(core.shutdownState(), 0);
        EXPECT_FALSE(timer2.enabled());
        EXPECT_TRUE(
            logged("(4)Haupt:  Sitzungsende abgebrochen, das Programm beendet die Sitzung "
                   "nicht"));
        // With Bounded the shutdown window was not shown in the first place, so there is a window
        // to take away just for Holds.
        if (reach == HoldReach::Holds)
            EXPECT_THAT(display.calls, ::testing::Contains("hideShutdownWindow"));
        finishRuns();
        EXPECT_EQ(core.shutdownState(), 0);
        EXPECT_THAT(session.ended, IsEmpty());

        // Puts the run that just ended an hour into the past, so that the marked pair is not
        // passed over as one that ran just now.
        clock.advanceSeconds(3600);
        EXPECT_FALSE(core.WMQueryEndSession());  // intercepted again: the marked pair runs
        EXPECT_EQ(core.runningCount(), 1);
        EXPECT_EQ(core.shutdownState(), 1);
    }
    // Nothing announced, nothing to forget.
    restartCore();
    writeFile(dir / "Main.log", "");
    core.sessionEndCancelled();
    EXPECT_FALSE(
        logged("(4)Haupt:  Sitzungsende abgebrochen, das Programm beendet die Sitzung "
               "nicht"));
}

// holdsSessionEnd tells whether the end is or would be held, without a request having to come in.
// A marked pair that is idle does not count, a run going on does, and after the runs the rest of
// the hold time still does.
TEST_F(ShutdownTest, TheSessionEndIsHeldWhileRunsGoOrTheHoldTimeLasts) {
    pairs("Haltezeit=7001\n");
    EXPECT_FALSE(core.holdsSessionEnd());
    core.Auftraganhaengen(&second(), true);
    EXPECT_TRUE(core.holdsSessionEnd());  // a run would hold a request that came now
    EXPECT_FALSE(core.WMQueryEndSession());
    finishRuns();
    EXPECT_EQ(core.shutdownState(), 5);
    EXPECT_TRUE(core.holdsSessionEnd());  // the hold time is not over
    core.Timer2Timer();
    EXPECT_FALSE(core.holdsSessionEnd());

    // Shutdown runs switched off: nothing is held for them.
    restartCore();
    pairs("Shut=0\n");
    core.Auftraganhaengen(&second(), true);
    EXPECT_FALSE(core.holdsSessionEnd());
}

// Without Haltezeit the interval is 1 ms, so the hold time is over long before a run is. The state
// goes 1, 3, 7, and the end of the last run is what ends the session.
TEST_F(ShutdownTest, TheDefaultHoldTimeEndsTheSessionWithTheLastRun) {
    pairs();
    EXPECT_EQ(timer2.interval(), 1);
    EXPECT_FALSE(core.WMQueryEndSession());
    core.Timer2Timer();  // 1 ms passes at once
    EXPECT_EQ(core.shutdownState(), 3);
    finishRuns();
    EXPECT_EQ(core.shutdownState(), 7);
    EXPECT_THAT(session.ended, ElementsAre(SessionEndMode::Herunterfahren));
}

}  // namespace
}  // namespace tandrel
