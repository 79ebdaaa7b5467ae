/*
 * Loads job files written as ini text into a temporary folder and checks what the core makes of
 * them: pairs in memory, queue entries, timer, log, display and the bytes on disk. The clock has
 * to be set before a load, because due times are worked out there from the current time. The
 * write-back tests go one step further: they run the loaded pairs to their end and open the file
 * again to see which results were stored. One test calls the section counter directly, without the
 * core.
 */
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "jobs/numbering.h"
#include "tests/fakes/corefixture.h"
#include "tests/fakes/replacewatch.h"

namespace tandrel {
namespace {

using namespace test;
using ::testing::ElementsAre;
using ::testing::IsSubsetOf;

// Dates are fractional days in a double, so two ways of computing the same moment can differ in
// the last bits. Rounding to whole milliseconds makes them comparable: half a day, 0.5, becomes
// 43200000.
int64_t ms(TDateTime value) {
    return std::llround(value * 86400000.0);
}

class JobFileTest : public CoreFixture {
protected:
    // A Monday, day number 46370. The time lies between the 12:00 and the 18:05 of kTwoPairs, so
    // one time point is past and the other still ahead.
    JobFileTest() { clock.set(encodeDateTime(2026, 12, 14, 16, 36, 33)); }
};

// The second time point leaves out hour and minute to get the defaults. The second pair changes
// order and case of its keys, writes Art in hexadecimal and has no Zeiten, so it adds nothing to
// the queue.
const char* const kTwoPairs =
    "[Allgemein]\r\nAnzahl=2\r\nVersion=2\r\n"
    "[Vorgang 1]\r\nHerkunft=/quelle/eins\r\nZiel=/ziel/eins\r\nUnterverzeichnisse=1\r\n"
    "Art=1\r\nDoppelt=4\r\nBooten=1\r\nHerunterfahren=0\r\nIdle=1\r\nZeiten=2\r\n"
    "Zaehler=17\r\nZaehlArt=1\r\nAufrufT=46000\r\nAufrufS=43200\r\n"
    "[Zeit V1 Z1]\r\nTag=127\r\nStunde=18\r\nMinute=5\r\nNachholen=1\r\n"
    "[Zeit V1 Z2]\r\nTag=1\r\n"
    "[Vorgang 2]\r\nziel=/ziel/zwei\r\nHERKUNFT=/quelle/zwei\r\nArt=0x3\r\nHerunterfahren=1\r\n";

TEST_F(JobFileTest, LoadsPairsTimePointsAndTheirTimedEntries) {
    TVorgangsliste& file = load(jobFile("zwei.kvd", kTwoPairs));
    ASSERT_EQ(file.Paare.size(), 2u);
    const TVergleichThread& eins = file.Paare.front();
    EXPECT_EQ(eins.VonDir, "/quelle/eins");
    EXPECT_EQ(eins.NachDir, "/ziel/eins");
    EXPECT_TRUE(eins.UV);
    EXPECT_EQ(eins.Art, 1);
    EXPECT_EQ(eins.Doppelt, 4);
    EXPECT_TRUE(eins.AStart);
    EXPECT_FALSE(eins.AEnde);
    EXPECT_TRUE(eins.AIdle);
    EXPECT_EQ(eins.Anzahl, 17);
    EXPECT_TRUE(eins.AnzHer);
    // Day and second of the last run are joined into one date: 46000 + 43200 / 86400 = 46000.5.
    EXPECT_DOUBLE_EQ(eins.Letzte, 46000.5);
    EXPECT_EQ(eins.Handle, nullptr);
    EXPECT_EQ(eins.Vorgang, &file);
    ASSERT_EQ(eins.AZeiten.size(), 2u);
    EXPECT_EQ(eins.AZeiten.front().Tag, 127);
    EXPECT_EQ(eins.AZeiten.front().Stunde, 18);
    EXPECT_EQ(eins.AZeiten.front().Minute, 5);
    EXPECT_TRUE(eins.AZeiten.front().Nachh);
    EXPECT_EQ(eins.AZeiten.back().Stunde, 12);  // default
    const TVergleichThread& zwei = file.Paare.back();
    EXPECT_EQ(zwei.VonDir, "/quelle/zwei");  // keys in any order and case
    EXPECT_EQ(zwei.NachDir, "/ziel/zwei");
    EXPECT_EQ(zwei.Art, 3);
    EXPECT_TRUE(zwei.AEnde);
    // Without AufrufT and AufrufS the last run stays 0, which stands for no finished run.
    EXPECT_EQ(zwei.Letzte, 0);
    EXPECT_EQ(core.shownJobFile(), &file);

    // 18:05 is still ahead today, 12:00 is past and due tomorrow. Yesterday's 18:05, marked
    // to be caught up, fell due after the pair's last run: it is requested first.
    ASSERT_EQ(core.queue().size(), 3u);
    // The 12:00 of today has passed as well, but its section has no Nachholen, so only the 18:05
    // of yesterday is made up for. Its request is marked to start, yet not forced.
    const TAusfuehrliste& caughtUp = *core.queue().begin();
    EXPECT_TRUE(caughtUp.Starte);
    EXPECT_FALSE(caughtUp.Zwang);
    // Addresses are compared, not values: a queue entry points at the pair and the time point
    // inside the file's own lists. These objects must therefore stay where they are while entries
    // refer to them.
    EXPECT_EQ(caughtUp.Vergleich, &eins);
    const TAusfuehrliste& first = *std::next(core.queue().begin());
    const TAusfuehrliste& second = *std::next(core.queue().begin(), 2);
    EXPECT_EQ(ms(first.Zeit), ms(encodeDateTime(2026, 12, 14, 18, 5, 0)));
    EXPECT_EQ(first.Zeitpunkt, &eins.AZeiten.front());
    EXPECT_FALSE(first.Starte);
    EXPECT_FALSE(first.Zwang);
    // The 15th is a Tuesday although Tag=1 names Monday only: the queued date is simply the next
    // time the clock shows 12:00, and the weekday mask does not move it.
    EXPECT_EQ(ms(second.Zeit), ms(encodeDateTime(2026, 12, 15, 12, 0, 0)));
    EXPECT_TRUE(vorgangsTimer.enabled());
    // The timer waits for the next time point, not for the caught-up request: from 16:36:33 to
    // 18:05:00 are 1 h 28 min 27 s, or 5307000 ms.
    EXPECT_EQ(vorgangsTimer.interval(), (1 * 3600 + 28 * 60 + 27) * 1000);

    // The match is exact in number and order, so a log line added anywhere in the loader has to be
    // added here too. The catch-up line comes right after its time point was entered, before the
    // next one is read.
    EXPECT_THAT(
        logLines("Haupt"),
        ElementsAre(
            "(9)Haupt: Vorgang wird geöffnet.", "(9)Haupt: Einzelner Vorgang wird nun geöffnet.",
            "(9)Haupt: Einzelner Zeitpunkt wird gesetzt.", "(9)Haupt: Zeitpunkt eingetragen.",
            "(4)Haupt:  Verpasster Zeitpunkt wird nachgeholt (" +
                systemDateTime(encodeDateTime(2026, 12, 13, 18, 5, 0)) +
                "): /quelle/eins - /ziel/eins",
            "(9)Haupt: Einzelner Zeitpunkt wird gesetzt.", "(9)Haupt: Zeitpunkt eingetragen.",
            "(9)Haupt: Einzelner Vorgang fertig geöffnet.",
            "(9)Haupt: Einzelner Vorgang fertig geöffnet.", "(9)Haupt: Vorgang ist geöffnet.",
            "(9)Haupt:  Werte in Tabelle übernommen",
            "(3)Haupt:  " + dir / "zwei.kvd" + " geöffnet"));
    EXPECT_THAT(display.calls, ElementsAre("status 1: Geladen", "status 0: ", "FormResize"));
}

TEST_F(JobFileTest, ATimePointAtTheCurrentMinuteIsDueNowOnlyToTheMillisecond) {
    const std::string path =
        jobFile("jetzt.kvd",
                "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nZeiten=1\n[Zeit V1 Z1]\nStunde=16\n"
                "Minute=36\n");
    struct Case {
        int millisecond;
        int dueDay;
    };
    // At 16:36:00.000 the time point still belongs to today; one millisecond later it counts as
    // past and moves to the 15th.
    for (const Case c : {Case{0, 14}, Case{1, 15}}) {
        SCOPED_TRACE(c.millisecond);
        clock.set(encodeDateTime(2026, 12, 14, 16, 36, 0, c.millisecond));
        // Without this the entry of the previous round would still be queued and the size check
        // below would fail.
        removeAllJobFiles();
        load(path);
        ASSERT_EQ(core.queue().size(), 1u);
        EXPECT_EQ(ms(core.queue().begin()->Zeit),
                  ms(encodeDateTime(2026, 12, c.dueDay, 16, 36, 0)));
    }
    // Due now: the timer still waits its floor of 500 ms.
    clock.set(encodeDateTime(2026, 12, 14, 16, 36, 0));
    removeAllJobFiles();
    load(path);
    EXPECT_EQ(vorgangsTimer.interval(), 500);
}

// A file that yields no pairs is no failed load: it is still listed, logged as opened and reported
// as loaded. A count of 0 or less wins over an existing section.
TEST_F(JobFileTest, FilesThatAreListedWithoutPairs) {
    struct Case {
        const char* name;
        std::string text;
    };
    std::string binary(4096, '\0');
    // A fixed pattern instead of random bytes, so that a failure can be repeated. It runs 0, 138,
    // 25, 163 and so on through the values 0 to 250, which brings in zero bytes and bytes above
    // 127.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7919 % 251);
    const Case cases[] = {
        {"version 3", "[Allgemein]\nAnzahl=1\nVersion=3\n[Vorgang 1]\nHerkunft=/a\n"},
        {"version missing", "[Allgemein]\nAnzahl=1\n[Vorgang 1]\nHerkunft=/a\n"},
        {"no pairs", "[Allgemein]\nAnzahl=0\nVersion=2\n[Vorgang 1]\nHerkunft=/a\n"},
        {"negative count", "[Allgemein]\nAnzahl=-5\nVersion=2\n[Vorgang 1]\nHerkunft=/a\n"},
        {"version whose low byte is negative", "[Allgemein]\nAnzahl=1\nVersion=255\n"},
        {"empty", ""},
        {"binary", binary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display.calls.clear();
        TVorgangsliste& file = load(jobFile("leer.kvd", c.text));
        EXPECT_TRUE(file.Paare.empty());
        EXPECT_TRUE(logged("(3)Haupt:  " + dir / "leer.kvd" + " geöffnet"));
        EXPECT_EQ(display.statusText[1], "Geladen");
    }
    TVorgangsliste& missing = load(dir / "fehlt.kvd");
    EXPECT_TRUE(missing.Paare.empty());
    // Seven loads of the same path and one of a file that does not exist; nothing is removed in
    // between, and a repeated path is not merged.
    EXPECT_EQ(core.jobFiles().size(), 8u);  // every file stays listed
    EXPECT_TRUE(core.queue().empty());
}

// Two degrees of refusal: an unusable version drops the whole file, while a missing or unknown
// kind keeps the pair in the list and only bars it from running. The messages quote the value as
// it stands in the file, as with \"zwei\". The kind 257 is 256 + 1, so a value cut to one byte
// would pass as kind 1.
TEST_F(JobFileTest, WhatCannotRunAsWrittenIsLoggedAndKeptWithTheFile) {
    struct Case {
        const char* name;
        std::string text;
        size_t pairs;
        std::vector<std::string> problems;  // each followed by ": " and the path
    };
    const std::string pair = "Herkunft=/a\nZiel=/b\nArt=1\n";
    const Case cases[] = {
        {"version missing",
         "[Allgemein]\nAnzahl=1\n[Vorgang 1]\n" + pair,
         0,
         {"Vorgangsdatei ohne \"Version\", nicht geladen"}},
        {"version unknown",
         "[Allgemein]\nAnzahl=1\nVersion=3\n[Vorgang 1]\n" + pair,
         0,
         {"Vorgangsdatei mit unbekannter \"Version\" 3 (gelesen werden 1 und 2), nicht geladen"}},
        {"version not a number",
         "[Allgemein]\nVersion=zwei\n",
         0,
         {"Vorgangsdatei mit unbekannter \"Version\" zwei (gelesen werden 1 und 2), nicht "
          "geladen"}},
        {"kinds missing and unknown",
         "[Allgemein]\nAnzahl=4\nVersion=2\n[Vorgang 1]\nHerkunft=/a\n[Vorgang 2]\n" + pair +
             "[Vorgang 3]\nArt=4\n[Vorgang 4]\nArt=257\n",
         4,
         {"Vorgang 1 ohne \"Art\", wird nicht ausgeführt",
          "Vorgang 3 mit unbekannter \"Art\" 4 (1, 2 oder 3), wird nicht ausgeführt",
          "Vorgang 4 mit unbekannter \"Art\" 257 (1, 2 oder 3), wird nicht ausgeführt"}},
        {"every kind known",
         "[Allgemein]\nAnzahl=3\nVersion=2\n[Vorgang 1]\nArt=1\n[Vorgang 2]\nArt=2\n"
         "[Vorgang 3]\nArt=0x3\n",
         3,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = jobFile("problem.kvd", c.text);
        std::vector<std::string> expected;
        for (const std::string& problem : c.problems) expected.push_back(problem + ": " + path);
        TVorgangsliste& file = load(path);
        EXPECT_EQ(file.Paare.size(), c.pairs);
        // Comparing the whole list also proves that no further problem was recorded and that the
        // order is that of the sections.
        EXPECT_EQ(file.Probleme, expected);
        for (const std::string& problem : expected)
            EXPECT_TRUE(logged("(1)Haupt:  " + problem)) << problem;
    }
}

// Going from version 1 to 2 changes Doppelt from 0 to 2 for kind 2 only; kind 1 with 1 and kind 3
// with 0 keep their values. The new values and the new version are written to disk during the
// load.
TEST_F(JobFileTest, VersionOneIsConvertedOnce) {
    const std::string path = jobFile(
        "alt.kvd",
        "[Allgemein]\nAnzahl=3\nVersion=1\n[Vorgang 1]\nArt=1\nDoppelt=1\n[Vorgang 2]\nArt=2\n"
        "Doppelt=0\n[Vorgang 3]\nArt=3\nDoppelt=0\n");
    TVorgangsliste& file = load(path);
    std::vector<int> doppelt;
    for (const TVergleichThread& pair : file.Paare) doppelt.push_back(pair.Doppelt);
    EXPECT_EQ(doppelt, (std::vector<int>{1, 2, 0}));
    const IniFile ini(path);
    EXPECT_EQ(ini.readInteger("Allgemein", "Version", 0), 2);
    EXPECT_EQ(ini.readInteger("Vorgang 1", "Doppelt", -1), 1);
    EXPECT_EQ(ini.readInteger("Vorgang 2", "Doppelt", -1), 2);
    EXPECT_EQ(ini.readInteger("Vorgang 3", "Doppelt", -1), 0);
    EXPECT_EQ(core.fileVersion(), 2);
    // The second load finds version 2 and must leave the text as it is, byte for byte.
    const std::string converted = readFile(path);
    load(path);
    EXPECT_EQ(readFile(path), converted);
}

// Hours run from 0 to 23 and minutes from 0 to 59; 24:00, 7:60 and -1 fall outside, while 23:59 is
// the last valid time. A skipped time point leaves neither a list item nor a queue entry, only a
// log line naming its section.
TEST_F(JobFileTest, TimePointsWithoutAValidTimeAreSkipped) {
    TVorgangsliste& file = load(jobFile(
        "zeiten.kvd",
        "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nZeiten=4\n"
        "[Zeit V1 Z1]\nStunde=24\n[Zeit V1 Z2]\nStunde=7\nMinute=60\n[Zeit V1 Z3]\nStunde=-1\n"
        "[Zeit V1 Z4]\nStunde=23\nMinute=59\n"));
    ASSERT_EQ(file.Paare.size(), 1u);
    ASSERT_EQ(file.Paare.front().AZeiten.size(), 1u);
    EXPECT_EQ(file.Paare.front().AZeiten.front().Stunde, 23);
    EXPECT_EQ(core.queue().size(), 1u);
    for (int k : {1, 2, 3})
        EXPECT_TRUE(logged("(1)Haupt:  Zeitpunkt ohne gültige Uhrzeit übergangen: " +
                           dir / "zeiten.kvd" + " [Zeit V1 Z" + std::to_string(k) + "]"));
}

// The counts in the file are only upper limits; the highest section number present ends the loops,
// here 2 for the pairs and 1 for the time points. \"Vorgang 02\" is no section number and must not
// replace the second pair.
TEST_F(JobFileTest, CountsFarBeyondTheSectionsStopAtTheLastSection) {
    TVorgangsliste& file = load(jobFile(
        "riesig.kvd",
        "[Allgemein]\nAnzahl=2000000000\nVersion=2\n[Vorgang 1]\nHerkunft=/a\nZeiten=2147483647\n"
        "[Zeit V1 Z1]\nStunde=3\n[Vorgang 2]\nHerkunft=/b\n[Vorgang 02]\nHerkunft=/falsch\n"));
    ASSERT_EQ(file.Paare.size(), 2u);
    EXPECT_EQ(file.Paare.back().VonDir, "/b");
    EXPECT_EQ(file.Paare.front().AZeiten.size(), 1u);
}

TEST(SectionNumbers, OnlyPlainDecimalDigitsCount) {
    TempDir dir;
    // Bytes above 127 are no digits, whatever the locale: superscript one in Latin-1,
    // Arabic-Indic three in UTF-8.
    writeFile(dir / "a.kvd",
              "[Vorgang 3]\n[Vorgang 12]\n[vorgang 5]\n[Vorgang 07]\n[Vorgang 40x]\n"
              "[Vorgang \xB9]\n[Vorgang 9\xB9]\n[Vorgang \xD9\xA3]\n[Vorgang 99999999999]\n");
    // The result is 12 only if 40x is not read as 40 and the last number, too large for 32 bits,
    // is neither cut nor clamped to something bigger.
    EXPECT_EQ(highestSectionNumber(IniFile(dir / "a.kvd"), "Vorgang "), 12);
}

TEST_F(JobFileTest, TheSameFileTwiceIsTwoIndependentJobFiles) {
    const std::string path = jobFile("zwei.kvd", kTwoPairs);
    TVorgangsliste& a = load(path);
    TVorgangsliste& b = load(path);
    EXPECT_NE(&a.Paare.front(), &b.Paare.front());
    EXPECT_EQ(core.jobFiles().size(), 2u);
    EXPECT_EQ(core.queue().size(), 6u);  // each with its caught-up request and two time points
    EXPECT_EQ(core.shownJobFile(), &b);
}

// The write-back after a run, through the dispatcher and a real run on two folders.
class WriteBackTest : public CoreFixture {
protected:
    // Day 46370 and second 59793 of the day, the values expected in AufrufT and AufrufS after a
    // finished run.
    WriteBackTest() { clock.set(encodeDateTime(2026, 12, 14, 16, 36, 33)); }

    // One kind-2 pair over two folders holding `files` files; returns the job file's path.
    std::string pairJob(const std::string& more, int files = 3) {
        std::filesystem::create_directories(dir / "von");
        std::filesystem::create_directories(dir / "nach");
        // Files already in the source folder stay, so a caller that wants fewer than before has to
        // remove the folder first.
        for (int i = 0; i < files; ++i) writeFile(dir / ("von/f" + std::to_string(i)), "x");
        return jobFile("paar.kvd",
                       "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nHerkunft=" + dir / "von" +
                           "\nZiel=" + dir / "nach" + "\nArt=2\nZaehlArt=1\n" + more);
    }
    // The runs work in threads of their own, so results may be checked only after finishRuns has
    // brought in their ends.
    void runAll() {
        core.SyncNowAllClick();
        finishRuns();
    }
};

TEST_F(WriteBackTest, TheCountAndTheEndOfTheRunAreWrittenIntoTheFileInOneReplace) {
    const std::string path = pairJob("Zaehler=1\n");
    load(path);
    // Set up after the load, so that only the run's own writing is counted. One replace means that
    // a reader finds either the old values or all the new ones, never a new count with an old
    // date.
    ReplaceWatch watch(path);
    runAll();
    EXPECT_EQ(watch.replaces(), 1);
    const IniFile ini(path);
    EXPECT_EQ(ini.readInteger("Vorgang 1", "Zaehler", 0), 3);
    EXPECT_EQ(ini.readInteger("Vorgang 1", "AufrufT", 0), 46370);
    EXPECT_EQ(ini.readInteger("Vorgang 1", "AufrufS", 0), 16 * 3600 + 36 * 60 + 33);
    EXPECT_EQ(core.jobFiles().front().Paare.front().Anzahl, 3);
    EXPECT_TRUE(logged("(1)Liste: Vergleich beendet: " + dir / "von" + " - " + dir / "nach"));
    EXPECT_EQ(display.statusText[0], "Vergleich beendet: ");
}

TEST_F(WriteBackTest, SecondsAreRoundedUpFromFourFifths) {
    struct Case {
        TDateTime letzte;
        int32_t seconds;
    };
    const TDateTime noon = encodeDateTime(2026, 12, 14, 12, 0, 0);
    // The first case is about 9 microseconds before noon: cutting off the fraction would store
    // 43199, but .99999 is rounded up. 0.79 s stays below the limit, 0.85 s lies above it.
    const Case cases[] = {
        {noon - 1e-10, 43200}, {noon + 0.79 / 86400, 43200}, {noon + 0.85 / 86400, 43201}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::string path = pairJob("");
        // Otherwise the pairs of earlier rounds would run again as well and write into the same
        // file.
        removeAllJobFiles();
        load(path);
        clock.set(c.letzte);
        runAll();
        EXPECT_EQ(IniFile(path).readInteger("Vorgang 1", "AufrufS", 0), c.seconds);
    }
}

TEST_F(WriteBackTest, WhatIsWrittenDependsOnTheRunAndTheStoredDate) {
    struct Case {
        const char* name;
        std::string keys;
        int files;
        bool abort;  // the source is missing
        int32_t zaehler;
        int32_t aufrufT;
    };
    // A finished run stores its date even when it copied nothing and even when the stored date is
    // later, as day 50000 is. The count is stored only when it is above 0.
    const Case cases[] = {
        {"a count of 0 keeps the old count", "Zaehler=9\nAufrufT=46000\n", 0, false, 9, 46370},
        {"a stored date in the future is replaced", "Zaehler=3\nAufrufT=50000\n", 3, false, 3,
         46370},
        {"an aborted run writes nothing", "Zaehler=9\nAufrufT=46000\n", 3, true, 9, 46000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "von");
        const std::string path = pairJob(c.keys, c.files);
        // pairJob has just created the folder; removing it again makes the run abort.
        if (c.abort) std::filesystem::remove_all(dir / "von");
        removeAllJobFiles();
        load(path);
        runAll();
        const IniFile ini(path);
        EXPECT_EQ(ini.readInteger("Vorgang 1", "Zaehler", -1), c.zaehler);
        EXPECT_EQ(ini.readInteger("Vorgang 1", "AufrufT", -1), c.aufrufT);
        EXPECT_EQ(display.statusText[0],
                  c.abort ? "Vergleich abgebrochen: " : "Vergleich beendet: ");
    }
    EXPECT_TRUE(logged("(1)Liste: Vergleich abgebrochen: " + dir / "von" + " - " + dir / "nach"));
}

TEST_F(WriteBackTest, TheSectionIsFoundByItsContents) {
    // Two identical sections: both pairs write into the first. A section edited after
    // loading is not found, and nothing is written.
    std::filesystem::create_directories(dir / "von");
    std::filesystem::create_directories(dir / "nach");
    writeFile(dir / "von/f", "x");
    const std::string section =
        "Herkunft=" + dir / "von" + "\nZiel=" + dir / "nach" + "\nArt=2\nZaehlArt=1\n";
    const std::string path =
        jobFile("doppelt.kvd", "[Allgemein]\nAnzahl=3\nVersion=2\n[Vorgang 1]\n" + section +
                                   "[Vorgang 2]\n" + section + "[Vorgang 3]\n" + section +
                                   "Unterverzeichnisse=0\n");
    load(path);
    // The loaded pair still has Art 2, so its contents no longer match the section on disk.
    IniFile(path).writeInteger("Vorgang 3", "Art", 3);
    runAll();
    const IniFile ini(path);
    // The first write changes the results in this section, and the second pair still finds it: the
    // comparison must not depend on the result keys. A run that copies nothing leaves the count at
    // 1.
    EXPECT_EQ(ini.readInteger("Vorgang 1", "Zaehler", 0), 1);
    EXPECT_EQ(ini.readInteger("Vorgang 1", "AufrufT", 0), 46370);
    EXPECT_EQ(ini.readInteger("Vorgang 2", "AufrufT", 0), 0);
    EXPECT_EQ(ini.readInteger("Vorgang 3", "AufrufT", 0), 0);
}

// 259 is 256 + 3. The stored dates lie in the future, which a finished run would replace, so
// unchanged bytes show that a refused run does not reach the write-back at all.
TEST_F(WriteBackTest, PairsOfUnknownKindAreRefusedAndWriteNothing) {
    // The second section is missing: its pair has no kind and no folders. The others name
    // a kind that no run knows, the third even one whose low byte is a known kind.
    const std::string path =
        jobFile("unbekannt.kvd",
                "[Allgemein]\nAnzahl=3\nVersion=2\n[Vorgang 1]\nHerkunft=" + dir / "neu/von" +
                    "\nZiel=" + dir / "neu/nach" +
                    "\nArt=7\nAufrufT=50000\n[Vorgang 3]\nHerkunft=" + dir / "neu/a" +
                    "\nZiel=" + dir / "neu/b" + "\nArt=259\nAufrufT=50000\n");
    const std::string before = readFile(path);
    // The gap in the numbering counts as a pair, since section 3 is the highest one present.
    ASSERT_EQ(load(path).Paare.size(), 3u);
    runAll();
    EXPECT_EQ(readFile(path), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "neu"));
    int refused = 0;
    for (const std::string& line : logLines("Vergl["))
        refused += line.find("]: Unbekannte Art ") != std::string::npos;
    EXPECT_EQ(refused, 3);
    EXPECT_TRUE(logged("(1)Liste: Vergleich abgebrochen:  - "));
}

TEST_F(WriteBackTest, AJobFileThatCannotBeWrittenStillEndsTheRun) {
    const std::string path = pairJob("");
    load(path);
    // Replacing a file by renaming needs rights on the folder, not on the file, so the refusal
    // expected here has to come from the mode of the file itself.
    chmod(path.c_str(), 0444);
    const std::string before = readFile(path);
    runAll();
    EXPECT_EQ(readFile(path), before);
    // Memory follows the file: three files were copied, but a count that could not be stored is
    // not taken over.
    EXPECT_EQ(core.jobFiles().front().Paare.front().Anzahl, 0);  // nor the count in memory
    bool reported = false;
    for (const std::string& line : logLines("Liste: Ergebnis nicht zurückgeschrieben: "))
        reported = reported || line.find(path) != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_EQ(display.statusText[0], "Vergleich beendet: ");
    // The failed write must not hold up the rest of the end: the run is no longer counted and its
    // request is deleted.
    EXPECT_EQ(core.runningCount(), 0);
    EXPECT_TRUE(logged("(8)Liste: Auftrag gelöscht"));
}

}  // namespace
}  // namespace tandrel
