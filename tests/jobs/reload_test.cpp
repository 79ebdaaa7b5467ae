#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/startfiles.h"
#include "tests/fakes/corefixture.h"
#include "tests/fakes/pairhold.h"

namespace tandrel {
namespace {

using namespace test;

// A pair section and its time points ("hh:mm" each, every day).
struct PairText {
    std::string von;
    std::string nach;
    std::string keys = "Art=2\n";
    std::vector<std::string> zeiten = {};
};

class ReloadTest : public CoreFixture {
protected:
    ReloadTest() { clock.set(encodeDateTime(2026, 12, 14, 9, 0, 0)); }

    std::string folder(const std::string& name) {
        std::filesystem::create_directories(dir / name);
        return dir / name;
    }
    std::string jobText(const std::vector<PairText>& pairs) {
        std::string text = "[Allgemein]\nAnzahl=" + std::to_string(pairs.size()) + "\nVersion=2\n";
        for (size_t i = 0; i < pairs.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            const PairText& p = pairs[i];
            text += "[Vorgang " + n + "]\nHerkunft=" + folder(p.von) + "\nZiel=" + folder(p.nach) +
                    "\n" + p.keys + "Zeiten=" + std::to_string(p.zeiten.size()) + "\n";
            for (size_t k = 0; k < p.zeiten.size(); ++k)
                text += "[Zeit V" + n + " Z" + std::to_string(k + 1) +
                        "]\nTag=127\nStunde=" + p.zeiten[k].substr(0, 2) +
                        "\nMinute=" + p.zeiten[k].substr(3) + "\n";
        }
        return text;
    }
    std::vector<const TVergleichThread*> pairsOf(const TVorgangsliste& file) const {
        std::vector<const TVergleichThread*> pairs;
        for (const TVergleichThread& p : file.Paare) pairs.push_back(&p);
        return pairs;
    }
    int entriesOf(const TVergleichThread* pair, bool requests) const {
        return static_cast<int>(
            std::count_if(core.queue().begin(), core.queue().end(),
                          [&](auto& e) { return e.Vergleich == pair && e.Starte == requests; }));
    }
    std::vector<TDateTime> timesOf(const TVergleichThread* pair) const {
        std::vector<TDateTime> times;
        for (const TAusfuehrliste& e : core.queue())
            if (e.Vergleich == pair && !e.Starte) times.push_back(e.Zeit);
        return times;
    }
    // Waits until the pair's run waits for the pair lock that the test holds.
    void startHeld(TVergleichThread& pair) {
        core.Auftraganhaengen(&pair, true);
        ASSERT_NE(pair.Handle, nullptr);
    }
};

TEST_F(ReloadTest, PairsThatStayKeepTheirRunRecordAndTakeNewTriggersOthersGoAndCome) {
    const std::string path =
        jobFile("job.kvd",
                jobText({{"a", "b", "Art=2\nAufrufT=46000\nAufrufS=43200\nZaehler=7\n", {"12:00"}},
                         {"c", "d", "Art=2\nAufrufT=46000\n"}}));
    TVorgangsliste& file = load(path);
    keepRequestsQueued();
    const auto before = pairsOf(file);
    core.Auftraganhaengen(const_cast<TVergleichThread*>(before[0]), true);
    ASSERT_EQ(entriesOf(before[0], true), 1);
    const int queueChanges = display.queueChanges;

    // Pair 1 moves down and gets other times and a boot trigger; pair 2 gets another target;
    // a new pair comes first.
    writeFile(path,
              jobText({{"e", "f"},
                       {"a", "b", "Art=2\nBooten=1\nAufrufT=1\nZaehler=1\n", {"13:30", "18:00"}},
                       {"c", "x", "Art=2\nAufrufT=46000\n"}}));
    EXPECT_TRUE(core.reloadJobFile(path));

    const auto after = pairsOf(file);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1], before[0]);
    EXPECT_EQ(after[0]->VonDir, dir / "e");
    EXPECT_EQ(after[2]->NachDir, dir / "x");
    EXPECT_NE(after[2], before[1]);
    // Another program ran the pair meanwhile: the run record its memory fits is the file's.
    EXPECT_EQ(after[1]->Letzte, 1);
    EXPECT_EQ(after[1]->Anzahl, 1);
    EXPECT_TRUE(after[1]->AStart);
    EXPECT_EQ(entriesOf(after[1], true), 1);  // its request stays
    EXPECT_EQ(timesOf(after[1]), (std::vector<TDateTime>{encodeDateTime(2026, 12, 14, 13, 30, 0),
                                                         encodeDateTime(2026, 12, 14, 18, 0, 0)}));
    // A new pair is read as the loader reads it.
    EXPECT_EQ(after[2]->Letzte, 46000);
    EXPECT_EQ(entriesOf(before[1], false) + entriesOf(before[1], true), 0);
    EXPECT_GT(display.queueChanges, queueChanges);
    EXPECT_EQ(display.statusText[1], "Neu geladen");
    EXPECT_TRUE(logged("(3)Haupt:  " + path + " neu geladen"));
    EXPECT_EQ(vorgangsTimer.interval(), 4 * 3600 * 1000 + 30 * 60 * 1000);
}

TEST_F(ReloadTest, TheProgramsOwnWriteBackChangesNothing) {
    const std::string path = jobFile("job.kvd", jobText({{"a", "b", "Art=2\n", {"12:00"}}}));
    TVorgangsliste& file = load(path);
    endStartPhase();
    TVergleichThread& pair = file.Paare.front();
    core.Auftraganhaengen(&pair, true);
    finishRuns();
    ASSERT_GT(pair.Letzte, 0);
    const std::string written = readFile(path);
    ASSERT_NE(written.find("AufrufT="), std::string::npos);
    const TDateTime lastRun = pair.Letzte;
    const auto queueBefore = timesOf(&pair);
    const int queueChanges = display.queueChanges;
    const size_t calls = display.calls.size();

    EXPECT_TRUE(core.reloadJobFile(path));
    EXPECT_EQ(&file.Paare.front(), &pair);
    EXPECT_EQ(pair.Letzte, lastRun);
    EXPECT_EQ(timesOf(&pair), queueBefore);
    EXPECT_EQ(display.queueChanges, queueChanges);
    EXPECT_EQ(display.calls.size(), calls);
    EXPECT_FALSE(logged("(3)Haupt:  " + path + " neu geladen"));
    EXPECT_EQ(readFile(path), written);
}

// The command line ran the pair and wrote its end into the job file and the pair's memory;
// the desktop program, which holds the file loaded with the end before, starts the next run
// from the end the memory fits, so that the run carries deletions over.
TEST_F(ReloadTest, ARunStartsFromTheRunRecordAnotherProgramWrote) {
    const std::string path = jobFile("job.kvd", jobText({{"a", "b", "Art=1\n"}}));
    writeFile(dir / "a/f.txt", "f");
    writeFile(dir / "a/keep.txt", "k");
    TVorgangsliste& file = load(path);
    endStartPhase();
    TVergleichThread& pair = file.Paare.front();
    core.Auftraganhaengen(&pair, true);
    finishRuns();
    const TDateTime seenByTheDesktop = pair.Letzte;
    ASSERT_GT(seenByTheDesktop, 0);

    clock.advanceSeconds(3600);  // the other program's run
    core.Auftraganhaengen(&pair, true);
    finishRuns();
    ASSERT_GT(pair.Letzte, seenByTheDesktop + 1.0 / 24 - 1.0 / 86400);
    pair.Letzte = seenByTheDesktop;

    std::filesystem::remove(dir / "a/f.txt");
    clock.advanceSeconds(3600);
    core.Auftraganhaengen(&pair, true);
    finishRuns();
    EXPECT_TRUE(logged("(3)Liste: Letzter Lauf aus der Vorgangsdatei übernommen: " + dir / "a" +
                       " - " + dir / "b"));
    EXPECT_FALSE(std::filesystem::exists(dir / "b/f.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "a/f.txt"));
}

// The folders spelled anew in the job file ("a/", "//b") are the same folders: the pair
// keeps its memory, and a file the user deleted stays deleted.
TEST_F(ReloadTest, AFolderSpelledAnewKeepsThePairsMemory) {
    const std::string path = jobFile("job.kvd", jobText({{"a", "b", "Art=1\n"}}));
    writeFile(dir / "a/f.txt", "f");
    writeFile(dir / "a/keep.txt", "k");
    TVorgangsliste& file = load(path);
    endStartPhase();
    core.Auftraganhaengen(&file.Paare.front(), true);
    finishRuns();
    ASSERT_TRUE(std::filesystem::exists(dir / "b/f.txt"));

    std::string text = readFile(path);
    const auto respell = [&](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), to);
    };
    respell("Herkunft=" + dir / "a", "Herkunft=" + dir / "a/");
    respell("Ziel=" + dir / "b", "Ziel=/" + dir / "./b");
    writeFile(path, text);
    EXPECT_TRUE(core.reloadJobFile(path));
    std::filesystem::remove(dir / "a/f.txt");
    clock.advanceSeconds(3600);
    core.Auftraganhaengen(&file.Paare.front(), true);
    finishRuns();
    EXPECT_FALSE(std::filesystem::exists(dir / "a/f.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "b/f.txt"));
}

// A pair whose policy for double changes was changed in the file is another pair: it runs
// with the new policy.
TEST_F(ReloadTest, AChangedPolicyIsTakenOnReload) {
    const std::string path = jobFile("job.kvd", jobText({{"a", "b", "Art=1\nDoppelt=1\n"}}));
    TVorgangsliste& file = load(path);
    ASSERT_EQ(file.Paare.front().Doppelt, 1);
    writeFile(path, jobText({{"a", "b", "Art=1\nDoppelt=3\n"}}));
    EXPECT_TRUE(core.reloadJobFile(path));
    ASSERT_EQ(file.Paare.size(), 1u);
    EXPECT_EQ(file.Paare.front().Doppelt, 3);
}

TEST_F(ReloadTest, ARunningPairTakesTheChangeAfterItsRun) {
    const std::string path = jobFile("job.kvd", jobText({{"a", "b"}, {"c", "d"}}));
    TVorgangsliste& file = load(path);
    endStartPhase();
    TVergleichThread& running = file.Paare.front();
    TVergleichThread& idle = file.Paare.back();
    PairHold hold(dir.path(), path, running.VonDir, running.NachDir, running.Art);
    ASSERT_TRUE(hold.held());
    startHeld(running);

    // Both get a boot trigger; then the running one is dropped from the file.
    writeFile(path, jobText({{"a", "b", "Art=2\nBooten=1\n"}, {"c", "d", "Art=2\nBooten=1\n"}}));
    EXPECT_TRUE(core.reloadJobFile(path));
    EXPECT_TRUE(idle.AStart);
    EXPECT_FALSE(running.AStart);
    EXPECT_TRUE(file.NeuLaden);
    writeFile(path, jobText({{"c", "d", "Art=2\nBooten=1\n"}}));
    EXPECT_TRUE(core.reloadJobFile(path));
    EXPECT_EQ(pairsOf(file), (std::vector<const TVergleichThread*>{&idle, &running}));
    EXPECT_TRUE(file.NeuLaden);

    hold.release();
    finishRuns();
    EXPECT_TRUE(core.reloadJobFile(path));
    EXPECT_EQ(pairsOf(file), (std::vector<const TVergleichThread*>{&idle}));
    EXPECT_FALSE(file.NeuLaden);
    for (const TAusfuehrliste& e : core.queue()) EXPECT_EQ(e.Vergleich, &idle);
}

TEST_F(ReloadTest, AFileThatIsMissingOrUnreadableLeavesThePairs) {
    const std::string path = jobFile("job.kvd", jobText({{"a", "b", "Art=2\n", {"12:00"}}}));
    TVorgangsliste& file = load(path);
    const auto before = pairsOf(file);
    std::filesystem::remove(path);
    EXPECT_FALSE(core.reloadJobFile(path));
    EXPECT_EQ(pairsOf(file), before);

    std::filesystem::create_directory(path);  // there, but no file to read
    EXPECT_FALSE(core.reloadJobFile(path));
    EXPECT_EQ(pairsOf(file), before);
    EXPECT_EQ(timesOf(before[0]).size(), 1u);
    EXPECT_FALSE(logLines("Haupt:  Vorgangsdatei nicht neu geladen: ").empty());

    // A version it does not load empties the file as loading does, and says why once.
    std::filesystem::remove(path);
    writeFile(path, "[Allgemein]\nAnzahl=1\nVersion=3\n[Vorgang 1]\nHerkunft=/a\n");
    EXPECT_TRUE(core.reloadJobFile(path));
    EXPECT_TRUE(file.Paare.empty());
    EXPECT_TRUE(core.queue().empty());
    EXPECT_TRUE(core.reloadJobFile(path));
    EXPECT_EQ(logLines("Haupt:  Vorgangsdatei mit unbekannter \"Version\" 3").size(), 1u);
}

TEST_F(ReloadTest, AJobFileFromTheEditorBecomesAStartFile) {
    writeSettings("[Start]\nAnzahl=1\nVorgang 1 Datei=" + dir / "alt.kvd" + "\n");
    const std::string path = jobFile("neu.kvd", jobText({{"a", "b"}, {"c", "d"}}));
    keepRequestsQueued();
    core.adoptJobFile(path, true);
    ASSERT_EQ(core.jobFiles().size(), 1u);
    EXPECT_EQ(core.queue().size(), 2u);
    EXPECT_EQ(display.statusText[0], "neu.kvd wird beim nächsten Start wieder geladen");
    EXPECT_EQ(readStartFiles(IniFile(dir / "Main.sda")),
              (std::vector<std::string>{dir / "alt.kvd", path}));
    EXPECT_TRUE(logged("(4)Haupt:  Startvorgabe ergänzt: " + path));

    // Handed over again: not loaded twice, not listed twice.
    core.adoptJobFile(path, false);
    EXPECT_EQ(core.jobFiles().size(), 1u);
    EXPECT_EQ(readStartFiles(IniFile(dir / "Main.sda")).size(), 2u);

    // A start list that cannot be written is said in the status bar; the file is loaded.
    const std::string other = jobFile("anders.kvd", jobText({{"e", "f"}}));
    const std::string settings = readFile(dir / "Main.sda");
    chmod((dir / "Main.sda").c_str(), 0444);
    core.adoptJobFile(other, false);
    EXPECT_EQ(core.jobFiles().size(), 2u);
    EXPECT_EQ(display.statusText[0].rfind("anders.kvd wird beim nächsten Start nicht geladen: ", 0),
              0u);
    EXPECT_EQ(readFile(dir / "Main.sda"), settings);
}

}  // namespace
}  // namespace tandrel
