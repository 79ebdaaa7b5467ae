/*
 * Checks how queue entries become display rows. A first pass builds the queue from a table, a
 * second compares row i with table entry i: state text, time text and both folders.
 */
#include "jobs/queuesnapshot.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

namespace tandrel {
namespace {

struct Entry {
    const char* name;
    bool running;
    bool starte;
    bool zeitpunkt;
    TDateTime zeit;
    const char* laeuft;
    const char* zeitText;
};

TEST(QueueSnapshot, OneRowPerEntryInQueueOrder) {
    // TDateTime counts days, so at1705 + 1 is the same clock time a day later. Both must read
    // 17:05:09, without the date.
    const TDateTime at1705 = encodeDateTime(2026, 12, 15, 17, 5, 9);
    // A time point decides the time text first, even for a request. Without one a request reads
    // "Soll", and an entry that is neither reads "Normal" although its Zeit is 3.
    const Entry entries[] = {
        {"forced request", false, true, false, 0, "Wartet", "Soll"},
        {"running pair", true, true, false, 0, "Läuft", "Soll"},
        {"request made from a time point", false, true, true, at1705, "Wartet", "17:05:09"},
        {"waiting timed entry", false, false, true, at1705 + 1, "Wartet", "17:05:09"},
        {"entry without request or time point", false, false, false, 3, "Wartet", "Normal"},
    };
    std::list<TVergleichThread> pairs;
    std::list<TZeitpunkt> points;
    Ausfuehrliste queue;
    // Handle has to be non-null to mean a running pair, so the address of something at hand will
    // do.
    Vergleiche* const someRun = reinterpret_cast<Vergleiche*>(&pairs);  // never followed
    for (const Entry& e : entries) {
        TVergleichThread& pair = pairs.emplace_back();
        pair.VonDir = std::string("/von/") + e.name;
        pair.NachDir = std::string("/nach/") + e.name;
        pair.Handle = e.running ? someRun : nullptr;
        TAusfuehrliste entry;
        entry.Vergleich = &pair;
        entry.Starte = e.starte;
        entry.Zeit = e.zeit;
        entry.Zeitpunkt = e.zeitpunkt ? &points.emplace_back() : nullptr;
        queue.append(entry);
    }
    const std::vector<QueueRow> rows = queueSnapshot(queue);
    // Stops the test on a wrong count, because the loop below indexes the table by row.
    ASSERT_EQ(rows.size(), std::size(entries));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(rows[i].Laeuft, entries[i].laeuft);
        EXPECT_EQ(rows[i].Zeit, entries[i].zeitText);
        EXPECT_EQ(rows[i].Von, std::string("/von/") + entries[i].name);
        EXPECT_EQ(rows[i].Nach, std::string("/nach/") + entries[i].name);
    }
}

TEST(QueueSnapshot, AnEmptyQueueHasNoRows) {
    EXPECT_TRUE(queueSnapshot(Ausfuehrliste()).empty());
}

}  // namespace
}  // namespace tandrel
