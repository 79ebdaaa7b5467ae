/*
 * Checks the German texts that show a pair in the table and the panel: kind and policy, triggers,
 * and state of the run. The functions only read the values passed to them, so the tests fill in
 * pairs by hand and need neither files nor a core.
 */
#include "jobs/jobtexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>

namespace tandrel {
namespace {

using ::testing::ElementsAre;

// The same policy number means something else for each kind: 0 asks for kind 1, compares ages for
// kind 2 and is incremental for kind 3. Numbers outside a kind's range give an empty text, and an
// unknown kind leaves both texts empty.
TEST(JobTexts, KindAndPolicyForEveryKnownValueAndNoneBeyond) {
    struct Case {
        int32_t art;
        int32_t doppelt;
        const char* kind;
        const char* policy;
    };
    const Case cases[] = {
        {1, 0, "Neuere Dateien übertragen:", "(Nachfragen bei doppelter Änderung)"},
        {1, 1, "Neuere Dateien übertragen:", "(Neueren behalten bei doppelter Änderung)"},
        {1, 2, "Neuere Dateien übertragen:", "(Herkunft behalten bei doppelter Änderung)"},
        {1, 3, "Neuere Dateien übertragen:", "(Ziel behalten bei doppelter Änderung)"},
        {1, 4, "Neuere Dateien übertragen:", "(Beide behalten bei doppelter Änderung)"},
        {1, 5, "Neuere Dateien übertragen:", "(Keine Aktion bei doppelter Änderung)"},
        {1, 6, "Neuere Dateien übertragen:", ""},
        {2, 0, "Herkunft speichern", "(Nur wenn Herkunft neuer)"},
        {2, 1, "Herkunft speichern", "(Nur bei neuerem Ziel)"},
        {2, 2, "Herkunft speichern", "(Immer Ziel überschreiben)"},
        {2, 3, "Herkunft speichern", ""},
        {3, 0, "Archivieren", "(Inkrementell)"},
        {3, 1, "Archivieren", "(Allgemein)"},
        {3, -1, "Archivieren", ""},
        {0, 0, "", ""},
        {4, 1, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kindText(c.art), c.kind) << c.art;
        EXPECT_EQ(policyText(c.art, c.doppelt), c.policy) << c.art << "/" << c.doppelt;
    }
}

// Bit 1 is Monday and bit 64 Sunday; a set bit gives a capital letter. 1 + 4 + 16 is Monday,
// Wednesday and Friday, hence MdMdFss.
TEST(JobTexts, TimePointLinesWithWeekdayLettersMondayFirst) {
    EXPECT_EQ(zeitpunktText({1 + 4 + 16, 7, 5, true}), "MdMdFss um 07:05 Uhr (evtl. nachholen)");
    EXPECT_EQ(zeitpunktText({0, 23, 59, false}), "mdmdfss um 23:59 Uhr");
    EXPECT_EQ(zeitpunktText({127, 12, 0, false}), "MDMDFSS um 12:00 Uhr");
    EXPECT_EQ(weekdayLetters(2 + 8 + 32 + 64), "mDmDfSS");
}

TEST(JobTexts, TriggerLinesInTheirOrder) {
    TVergleichThread pair;
    EXPECT_TRUE(triggerLines(pair).empty());
    pair.AStart = pair.AEnde = pair.AIdle = true;
    pair.AZeiten = {{64, 9, 30, false}, {1, 18, 0, true}};
    // The three events come first in a fixed order, then the time points.
    EXPECT_THAT(triggerLines(pair),
                ElementsAre("Beim Booten", "Beim Herunterfahren", "Beim Leerlauf",
                            "mdmdfsS um 09:30 Uhr", "Mdmdfss um 18:00 Uhr (evtl. nachholen)"));
    pair.AStart = pair.AIdle = false;
    pair.AZeiten.clear();
    EXPECT_THAT(triggerLines(pair), ElementsAre("Beim Herunterfahren"));
}

TEST(JobTexts, RunStateInTableAndPanel) {
    // The date format follows the locale, so it is fixed for the expected 12/14/26.
    std::setlocale(LC_ALL, "C");
    TVergleichThread pair;
    pair.Art = 1;
    EXPECT_EQ(pairStateText(pair), "1:abgbr.");
    EXPECT_EQ(syncStateText(pair), "Erstabgleich abgebrochen.");
    pair.Letzte = encodeDateTime(2026, 12, 14, 16, 36, 33);
    EXPECT_EQ(pairStateText(pair), "1:12/14/26");
    EXPECT_EQ(syncStateText(pair), "Letzter um 12/14/26 16:36:33");
    // Running wins over the last run.
    pair.Handle = reinterpret_cast<Vergleiche*>(&pair);
    pair.Art = 3;
    EXPECT_EQ(pairStateText(pair), "3:läuft");
    EXPECT_EQ(syncStateText(pair), "Erstabgleich läuft.");
    EXPECT_EQ(folderCellText("/daten", true), "/daten +");
    EXPECT_EQ(folderCellText("/daten", false), "/daten");
}

}  // namespace
}  // namespace tandrel
