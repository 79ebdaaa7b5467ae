#include "engine/progress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <thread>

#include "engine/texthelpers.h"
#include "tests/fakes/logfixture.h"

namespace tandrel {
namespace {

class ProgressTest : public test::LogFixture {
protected:
    void SetUp() override {
        // The expected texts hold a comma even in this locale, whose own decimal point is a dot.
        std::setlocale(LC_ALL, "C");
        writeSettings("LLev=9\n");
        debugLog.Reset(dir.path(), 1);
        kopie.fill("/quelle", "/ziel", true, "Abgleich, kopieren neuerer Dateien", 4);
    }
    LogWriter debugLog{clock, dialogs, "Debugversion"};
    FixedTextWidth width{6};
    // Declared after width, which its constructor takes: members are built in the order of
    // declaration.
    TKopie kopie{width};
};

// The window copies the state on the GUI thread while the run writes it: every copy is one
// the run wrote whole, never a mix of two outputs.
TEST_F(ProgressTest, TheWindowReadsWholeStatesWhileTheRunWrites) {
    std::atomic<int> reads{0};
    std::atomic<int> written{0};
    std::thread run([&] {
        // At least 900 outputs, then more until the reader has 200 copies; the upper limit ends
        // the loop even if the reader never gets there.
        for (int i = 1; i <= 900 || (reads < 200 && i < 1000000); ++i) {
            kopie.ToDo = i % 1000;
            kopie.KopieAusgabe("/quelle/" + std::to_string(i % 1000), i);
            written = i;
        }
        // One atomic carries both the end and the last number: after 900 outputs it holds -900,
        // and the reader's loop stops.
        written = -written;  // done
    });
    while (written >= 0) {
        const ProgressView v = kopie.view();
        if (v.AktDat.empty()) continue;
        // Path and count were given the same number, so a copy mixing two outputs would show two
        // different ones.
        const std::string number = v.AktDat.substr(std::string("/quelle/").size());
        EXPECT_EQ(v.AnzahlDat, "Anzahl Dateien: " + number + " kopiert");
        ++reads;
    }
    run.join();
    EXPECT_GE(reads, 200);
    const int last = -written % 1000;
    EXPECT_EQ(kopie.view().AnzahlDat, "Anzahl Dateien: " + std::to_string(last) + " kopiert");
}

TEST_F(ProgressTest, CopyDisplayOfTheFirstFile) {
    kopie.KopieAusgabe("/quelle/bericht.doc", 12345);
    const ProgressView v = kopie.view();
    EXPECT_EQ(v.AnzahlDat, "Anzahl Dateien: 0 kopiert");
    EXPECT_EQ(v.KB, "Summe: 12 kB / Akt.: 12,345 kB");
    EXPECT_EQ(v.AktDat, "/quelle/bericht.doc");
    EXPECT_EQ(v.GDateien, 0);
}

TEST_F(ProgressTest, SumsCarryIntoMillionsAndTheBarRuns) {
    kopie.KopieAusgabe("/q/a", 999999);
    kopie.ToDo = 1;
    // The three sizes add up to 12345678 bytes, shown as 12,345 MB: the rest is cut off, not
    // rounded up to 12,346.
    kopie.KopieAusgabe("/q/b", 12345678 - 999999 - 999);
    kopie.ToDo = 2;
    kopie.KopieAusgabe("/q/c", 999);
    EXPECT_EQ(kopie.view().KB, "Summe: 12,345 MB / Akt.: 999 Bytes");
    EXPECT_EQ(kopie.view().AnzahlDat, "Anzahl Dateien: 2 kopiert");
    for (int i = 0; i < 99; ++i) kopie.ProgProgAusgabe();
    EXPECT_EQ(kopie.view().GDateien, 99);
    kopie.ToDo = 3;
    kopie.ProgMaxAusgabe();
    EXPECT_EQ(kopie.view().GDateien, 100);
    EXPECT_EQ(kopie.view().AnzahlDat, "Anzahl Dateien: 3 kopiert");
    kopie.KopieAusgabe("/q/d", 1);
    EXPECT_EQ(kopie.view().GDateien, 0);
}

TEST_F(ProgressTest, OverallBarAgainstTheLastCount) {
    const struct {
        int64_t zaehler;
        int entries;
        int percent;
    } cases[] = {{0, 5, 0}, {4, 2, 50}, {4, 4, 100}, {4, 9, 100}, {3, 1, 33}};
    for (const auto& c : cases) {
        TKopie k(width);
        k.fill("/a", "/b", false, "x", c.zaehler);
        for (int i = 0; i < c.entries; ++i) k.Progress();
        const ProgressView v = k.view();
        // The count itself runs on past the maximum, 9 of 4, and only the percentage stops at 100.
        EXPECT_EQ(v.GVerzeichnisse, c.entries);
        EXPECT_EQ(percentShown(v.GVerzeichnisse, v.GVerzeichnisseMax), c.percent) << c.zaehler;
    }
}

TEST_F(ProgressTest, FoldersAreShortenedToTheirField) {
    const std::string longPath = "/home/" + std::string(30, 'a') + "/" + std::string(30, 'b') +
                                 "/ende";  // 71 characters, 426 pixels: wider than 351
    kopie.VerzAusgabe(longPath);
    EXPECT_EQ(kopie.view().AktVerz, "/home/../" + std::string(30, 'b') + "/ende");
    kopie.AbbrechenClick();
    EXPECT_TRUE(kopie.Abgebrochen);
}

}  // namespace
}  // namespace tandrel
