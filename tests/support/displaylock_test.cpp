/*
 * Runs DisplayLock against the shared flag SperreAusg and its text, and checks the debug log lines
 * it leaves. The tests play the other holder themselves: a scripted GuardWait calls their lambda
 * for each counted sleep, and the lambda can clear the flag or change the text. So waits have
 * exact counts without a second thread.
 */
#include "support/displaylock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>

#include "support/sharedflags.h"
#include "tests/fakes/logfixture.h"

namespace tandrel {
namespace {

using ::testing::ElementsAre;

class DisplayLockTest : public test::LogFixture {
protected:
    void SetUp() override {
        std::setlocale(LC_ALL, "C");
        log.setFktLogText("Haupt");
        writeSettings("LLev=9\n");
        debugLog.Reset(dir.path(), 1);
        // Read last, so that lines logged during set-up are left out of written().
        start = lines().size();
    }
    std::vector<std::string> written() const {
        std::vector<std::string> all = lines();
        std::vector<std::string> result;
        // Drops the time stamp, 18 characters such as "14.12.26 16:36:33 " with its closing space.
        // substr throws if a line is shorter.
        for (size_t i = start; i < all.size(); ++i) result.push_back(all[i].substr(18));
        return result;
    }

    LogWriter debugLog{clock, dialogs, "Debugversion"};
    int sleeps = 0;
    size_t start = 0;
};

TEST_F(DisplayLockTest, TakeAndReleaseWithoutWaiting) {
    DisplayLock lock(debugLog, GuardWait::scripted([&] { ++sleeps; }));
    lock.take("Liste: ", "Auftraege pruefen");
    EXPECT_TRUE(SperreAusg);
    lock.release("Liste: ");
    EXPECT_FALSE(SperreAusg);
    EXPECT_EQ(sleeps, 0);
    EXPECT_THAT(written(), ElementsAre("/(9)Liste: Sperre errichtet: Auftraege pruefen",
                                       "/(9)Liste: Sperre beendet: Auftraege pruefen"));
}

TEST_F(DisplayLockTest, WaitsAreCountedAndNamed) {
    setSperreAusgText("Tabelle zeichnen");
    SperreAusg = true;
    DisplayLock lock(debugLog, GuardWait::scripted([&] {
                         // The flag clears in the third sleep, so take must report 3 waits and
                         // name the holder's text before putting its own in place.
                         if (++sleeps == 3) SperreAusg = false;
                     }));
    lock.take("Vergl[2]: ", "Progress");
    EXPECT_EQ(sleeps, 3);
    EXPECT_THAT(written(), ElementsAre("/(9)Vergl[2]: ===> Sperre: 3 wegen Tabelle zeichnen",
                                       "/(9)Vergl[2]: Sperre errichtet: Progress"));
}

TEST_F(DisplayLockTest, TakerGivesUpWaitingAfterFiftySleeps) {
    setSperreAusgText("haengt");
    SperreAusg = true;
    DisplayLock lock(debugLog, GuardWait::scripted([&] { ++sleeps; }));
    lock.take("Haupt: ", "Vorgaenge zeichnen");
    // Nobody clears the flag here. take stops after 50 sleeps and goes on as holder, so a stuck
    // holder delays the taker but does not block it for good.
    EXPECT_EQ(sleeps, 50);
    EXPECT_TRUE(SperreAusg);
    EXPECT_THAT(written(), ElementsAre("/(9)Haupt: ===> Sperre: 50 wegen haengt",
                                       "/(9)Haupt: Sperre errichtet: Vorgaenge zeichnen"));
}

TEST_F(DisplayLockTest, HandOverNamesTheNewTextOnlyAfterTakingAgain) {
    DisplayLock lock(debugLog, GuardWait::scripted([&] {
                         // Another holder came in between, named its text and went.
                         if (++sleeps == 1) {
                             setSperreAusgText("Liste: dazwischen");
                             SperreAusg = false;
                         }
                     }));
    lock.take("Vergl[1]: ", "Verzeichnisse pruefen");
    bool eventsProcessed = false;
    // handOver releases, runs the events, then takes again. The events leave the flag set, so the
    // second take sleeps once, and that sleep changes the text. Its log line therefore still names
    // "Liste: dazwischen"; Vergleich becomes the text after that and shows up in the release line.
    lock.handOver("Vergl[1]: ", "Vergleich", [&] {
        eventsProcessed = true;
        SperreAusg = true;  // the other holder takes the lock while the run's events run
    });
    EXPECT_TRUE(eventsProcessed);
    EXPECT_EQ(SperreAusgText(), "Vergleich");
    lock.release("Vergl[1]: ");
    EXPECT_THAT(written(), ElementsAre("/(9)Vergl[1]: Sperre errichtet: Verzeichnisse pruefen",
                                       "/(9)Vergl[1]: Sperre beendet: Verzeichnisse pruefen",
                                       "/(9)Vergl[1]: Sperre errichtet: Liste: dazwischen",
                                       "/(9)Vergl[1]: ===> Sperre: 1 wegen Liste: dazwischen",
                                       "/(9)Vergl[1]: Sperre beendet: Vergleich"));
}

}  // namespace
}  // namespace tandrel
