/*
 * Plays the job timer by hand: a settable clock stands still at a chosen moment, a job file is
 * loaded, and the tests call core's timer handler themselves. After each tick they read the queue,
 * the timer's next interval, the number of running pairs and the log. Loading puts the next
 * occurrence of a time point into the queue, and a tick turns a due entry into a request and
 * queues its following day. Tests that need requests to stay in the queue call
 * keepRequestsQueued() before any are made.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fakes/corefixture.h"

namespace tandrel {
namespace {

using namespace test;
using ::testing::ElementsAre;

// Monday, 14 December 2026.
const int kMonday = 14;

class TimeTriggerTest : public CoreFixture {
protected:
    TimeTriggerTest() { at(kMonday, 9, 0, 0); }

    // The time counts in days, so the seconds are added as a fraction of 86400. They may be
    // negative: at(14, 10, 0, -59) is 09:59:01.
    void at(int day, int hour, int minute, double second) {
        clock.set(encodeDateTime(2026, 12, day, hour, minute, 0) + second / 86400);
    }
    // One pair over real folders with the given time points (Tag, Stunde, Minute).
    TVergleichThread& timed(const std::vector<std::array<int, 3>>& points,
                            const std::string& name = "zeit.kvd") {
        // Only the source folder is made here, the target folder is just named in the job file.
        std::filesystem::create_directories(dir / "von");
        std::string text =
            "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nHerkunft=" + dir / "von" +
            "\nZiel=" + dir / "nach" + "\nArt=2\nZeiten=" + std::to_string(points.size()) + "\n";
        // The sections count from 1, the vector from 0: points[0] becomes [Zeit V1 Z1].
        for (size_t k = 0; k < points.size(); ++k)
            text += "[Zeit V1 Z" + std::to_string(k + 1) +
                    "]\nTag=" + std::to_string(points[k][0]) +
                    "\nStunde=" + std::to_string(points[k][1]) +
                    "\nMinute=" + std::to_string(points[k][2]) + "\n";
        return load(jobFile(name, text)).Paare.front();
    }
    // The queue as "R" (request) or "T" (waiting) with the time "dd hh:mm".
    std::vector<std::string> queue() const {
        std::vector<std::string> result;
        for (const TAusfuehrliste& e : core.queue()) {
            // Half a millisecond is added before decoding, as a double lying a hair below 10:00
            // would otherwise print as 09:59.
            const DateTimeParts p = decodeDateTime(e.Zeit + 0.5 / 86400000);
            char text[32];
            std::snprintf(text, sizeof text, "%c %02d %02d:%02d", e.Starte ? 'R' : 'T', p.day,
                          p.hour, p.minute);
            result.push_back(text);
        }
        return result;
    }
};

// Both cases use the same loaded pair. The first tick comes too early and leaves the entry alone,
// so the second still finds it.
TEST_F(TimeTriggerTest, ATimePointFallsDueAndItsNextDayIsQueued) {
    timed({{127, 10, 0}});
    EXPECT_EQ(vorgangsTimer.interval(), 3600 * 1000);
    struct Case {
        double secondsEarly;
        bool due;
    };
    // Up to 58.752 seconds early counts as due.
    for (const Case c : {Case{59, false}, Case{58.7, true}}) {
        SCOPED_TRACE(c.secondsEarly);
        at(kMonday, 10, 0, -c.secondsEarly);
        core.VorgangsTimerTimer();
        if (!c.due) {
            EXPECT_THAT(queue(), ElementsAre("T 14 10:00"));
            // From 09:59:01 to 10:00 there are 59 seconds left, and the timer is set to just
            // these.
            EXPECT_EQ(vorgangsTimer.interval(), 59000);
            continue;
        }
        EXPECT_EQ(core.runningCount(), 1);  // the request started at once
        // The request stays in the queue while its pair runs. It is gone only after finishRuns()
        // below.
        EXPECT_THAT(queue(), ElementsAre("R 14 10:00", "T 15 10:00"));
        EXPECT_FALSE(core.queue().begin()->Zwang);
        // The wait is counted from now, not from the entry's time: from 09:59:01.3 to 10:00
        // tomorrow is a day plus 58.7 seconds.
        EXPECT_EQ(core.timerZeit(), 86400000 + 58700);
        EXPECT_TRUE(vorgangsTimer.enabled());
    }
    EXPECT_TRUE(logged("(8)Liste: Zeitsteuerung prüft auf Auftrag"));
    EXPECT_TRUE(logged("(8)Liste:     Da wurde was gefunden."));
    finishRuns();
    EXPECT_THAT(queue(), ElementsAre("T 15 10:00"));
}

// Tag is a mask of weekdays: 1 is Monday, 32 Saturday, 127 all seven, 0 none. It is checked when
// the entry falls due, not when it is queued.
TEST_F(TimeTriggerTest, AWrongWeekdayOrTimeRunsSwitchedOffDropTheEntry) {
    struct Case {
        const char* name;
        int tag;
        bool timeOK;
        std::string line;
    };
    const Case cases[] = {
        {"Monday only, on a Tuesday", 1, true,
         "(8)Liste:     aber keine Ausführung da falscher Wochentag.2"},
        {"no day at all", 0, true, "(8)Liste:     aber keine Ausführung da falscher Wochentag.2"},
        {"every day, time runs off", 127, false, "(8)Liste:     Zeitvorgänge abgeschaltet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeAllJobFiles();
        writeSettings(std::string("[Hauptprogramm]\nZeit=") + (c.timeOK ? "1" : "0") + "\n");
        core.IniLesen();
        // The first two cases expect the same line, so the log is emptied or the second would pass
        // on the first one's line.
        writeFile(dir / "Main.log", "");
        at(kMonday + 1, 9, 0, 0);
        timed({{c.tag, 10, 0}});
        at(kMonday + 1, 10, 0, 0);
        core.VorgangsTimerTimer();
        // The entry moves on to Wednesday the 16th even where the mask leaves that day out.
        EXPECT_THAT(queue(), ElementsAre("T 16 10:00"));
        EXPECT_EQ(core.runningCount(), 0);
        EXPECT_TRUE(logged(c.line));
    }
    // Switched on again: the next due entry runs.
    writeSettings("[Hauptprogramm]\nZeit=1\n");
    core.IniLesen();
    // This uses the entry left by the last case, which is valid every day and waits for the 16th
    // at 10:00. That case has to stay last.
    at(kMonday + 2, 10, 0, 0);
    core.VorgangsTimerTimer();
    EXPECT_EQ(core.runningCount(), 1);
}

// A tick handles one due entry. Equal entries are not merged, so the pair ends up with two
// requests and two entries for the next day.
TEST_F(TimeTriggerTest, TwoTimePointsAtTheSameMinuteTakeTwoTicks) {
    timed({{127, 10, 0}, {127, 10, 0}});
    at(kMonday, 10, 0, 0);
    core.VorgangsTimerTimer();
    EXPECT_EQ(vorgangsTimer.interval(), 500);  // the second one is due as well
    EXPECT_THAT(queue(), ElementsAre("R 14 10:00", "T 14 10:00", "T 15 10:00"));
    core.VorgangsTimerTimer();
    EXPECT_THAT(queue(), ElementsAre("R 14 10:00", "R 14 10:00", "T 15 10:00", "T 15 10:00"));
    EXPECT_EQ(core.runningCount(), 1);  // one pair: the second request waits for the first
    finishRuns();
}

// Asleep from Monday morning to Thursday noon: Monday's entry runs once at waking, and the
// next entry is Friday's, not three more of days gone by.
TEST_F(TimeTriggerTest, AfterAJumpOfDaysATimePointRunsOnceAndItsNextIsAfterNow) {
    // The request must stay in the queue over all three ticks, to show that its long past time
    // does not shorten the interval.
    keepRequestsQueued();
    timed({{127, 10, 0}});
    at(kMonday + 3, 12, 0, 0);  // Thursday noon
    std::vector<int64_t> intervals;
    for (int tick = 0; tick < 3; ++tick) {
        core.VorgangsTimerTimer();
        intervals.push_back(vorgangsTimer.interval());
    }
    // From Thursday 12:00 to Friday 10:00 is 22 hours.
    EXPECT_THAT(intervals, ElementsAre(22 * 3600 * 1000, 22 * 3600 * 1000, 22 * 3600 * 1000));
    EXPECT_THAT(queue(), ElementsAre("R 14 10:00", "T 18 10:00"));
}

// Loaded on Monday at noon: a time point marked to be caught up that fell due after the
// pair's last run, while the program was not running, is requested once.
TEST_F(TimeTriggerTest, AMissedTimePointMarkedToBeCaughtUpRunsOnceAtLoading) {
    struct Case {
        const char* name;
        int tag;
        int nachholen;
        double lastRun;  // days before Monday noon; 0: never ran
        bool caughtUp;
    };
    const Case cases[] = {
        {"missed this morning", 127, 1, 1.0, true},
        {"missed on Saturday only", 32, 1, 3.0, true},
        {"not marked", 127, 0, 1.0, false},
        {"ran after it", 127, 1, 0.05, false},
        {"never ran", 127, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeAllJobFiles();
        keepRequestsQueued();
        writeFile(dir / "Main.log", "");
        at(kMonday, 12, 0, 0);
        // Counted from Monday noon, 1.0 is Sunday noon, 3.0 is Friday noon, and 0.05 is 72
        // minutes, so 10:48 and thus after the time point at 10:00.
        const TDateTime last = c.lastRun == 0 ? 0 : clock.now() - c.lastRun;
        const auto day = static_cast<int64_t>(last);
        // The job file keeps the last run as whole days and seconds of the day. Rounding keeps a
        // fraction just below a full second from losing it.
        const auto second = static_cast<int64_t>((last - static_cast<double>(day)) * 86400 + 0.5);
        std::filesystem::create_directories(dir / "von");
        load(jobFile("nach.kvd",
                     "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nHerkunft=" + dir / "von" +
                         "\nZiel=" + dir / "nach" + "\nArt=2\nZeiten=1\nAufrufT=" +
                         std::to_string(day) + "\nAufrufS=" + std::to_string(second) +
                         "\n[Zeit V1 Z1]\nTag=" + std::to_string(c.tag) +
                         "\nStunde=10\nMinute=0\nNachholen=" + std::to_string(c.nachholen) + "\n"));
        // The entry waiting for the next regular time is in the queue too, so only requests are
        // counted.
        const size_t requests = std::count_if(core.queue().begin(), core.queue().end(),
                                              [](const TAusfuehrliste& e) { return e.Starte; });
        EXPECT_EQ(requests, c.caughtUp ? 1u : 0u);
        EXPECT_EQ(logLines("Haupt:  Verpasster Zeitpunkt wird nachgeholt").size(),
                  c.caughtUp ? 1u : 0u);
    }
}

TEST_F(TimeTriggerTest, AClockSetBackWaitsForTheEntryInsteadOfSpinning) {
    timed({{127, 10, 0}});
    // Back to Saturday the 12th, exactly two days before the queued entry.
    at(kMonday - 2, 10, 0, 0);
    core.VorgangsTimerTimer();
    EXPECT_THAT(queue(), ElementsAre("T 14 10:00"));
    EXPECT_EQ(vorgangsTimer.interval(), 2 * 86400 * 1000);
}

TEST_F(TimeTriggerTest, AQueueOfRequestsOnlyIsCheckedEvery500Milliseconds) {
    keepRequestsQueued();
    TVergleichThread& pair = timed({});
    core.Auftraganhaengen(&pair, true);
    core.VorgangsTimerTimer();
    EXPECT_EQ(vorgangsTimer.interval(), 500);
    EXPECT_TRUE(vorgangsTimer.enabled());
    // Taking the job files away also takes their requests out of the queue.
    removeAllJobFiles();
    core.VorgangsTimerTimer();
    EXPECT_FALSE(vorgangsTimer.enabled());  // an empty queue lets the timer rest
}

TEST_F(TimeTriggerTest, ManualRunsQueueForcedRequests) {
    keepRequestsQueued();
    TVorgangsliste& a =
        load(simpleJob("a.kvd", {{dir / "a1", dir / "b1"}, {dir / "a2", dir / "b2"}}));
    TVorgangsliste& b = load(simpleJob("b.kvd", {{dir / "a3", dir / "b3"}}));
    // Nothing runs, so requests only come: the names of those that came since the last look.
    size_t seen = 0;
    // This works only while new requests line up behind the old ones and none leaves: it skips the
    // first "seen" entries and then moves the mark to the end.
    const auto names = [&] {
        std::vector<std::string> result;
        size_t index = 0;
        for (const TAusfuehrliste& e : core.queue()) {
            if (index++ < seen) continue;
            EXPECT_TRUE(e.Zwang && e.Starte);
            result.push_back(std::filesystem::path(e.Vergleich->VonDir).filename().string());
        }
        seen = core.queue().size();
        return result;
    };
    core.SyncNowAllClick();
    EXPECT_THAT(names(), ElementsAre("a1", "a2", "a3"));
    EXPECT_TRUE(logged("(4)Haupt:  Alle Vorgänge starten"));

    // Rows count from 1, so row 2 is b.kvd with its single pair.
    core.SyncNowVorgangClick(2);
    EXPECT_THAT(names(), ElementsAre("a3"));
    EXPECT_TRUE(logged("(4)Haupt:  Einzelnen Vorgang starten - angeklickt"));

    core.VorgaengeSelectCell(1);
    ASSERT_EQ(core.shownJobFile(), &a);
    core.SyncNowAuftragClick(2);
    EXPECT_THAT(names(), ElementsAre("a2"));
    EXPECT_TRUE(logged("(4)Haupt:  Einzelnen Auftrag starten angeklickt"));

    // Selections that name nothing do nothing; no job file selected shows no pairs.
    for (const auto& [fileRow, pairRow] :
         std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {1, 3}}) {
        // Row 0 selects no job file. The file in row 1 has two pairs, so pair rows 0 and 3 miss.
        core.VorgaengeSelectCell(fileRow);
        core.SyncNowAuftragClick(pairRow);
    }
    for (int fileRow : {0, 3}) core.SyncNowVorgangClick(fileRow);
    EXPECT_TRUE(names().empty());
    (void)b;
}

}  // namespace
}  // namespace tandrel
