/*
 * Compares the editor's preview of a pair with what a run then really does to the files. The
 * fixture builds two small folder trees and a job file; preview() asks for the planned actions,
 * while run() starts the core and derives the changes from snapshots taken before and after. Both
 * results are brought into one notation, such as "nach: written /beide.txt", and compared as sets.
 * A preview has to be taken before the run it describes, since the run alters the trees.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include "editor/jobdocument.h"
#include "editor/preview.h"
#include "support/settings.h"
#include "tests/fakes/corefixture.h"

namespace tandrel {
namespace {

using namespace test;
namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// Maps each path below root, written with a leading slash as in the preview's actions, to its
// content. A folder gets the marker "<dir>", so an empty one is recorded too. Times and rights are
// left out.
Tree snapshot(const std::string& root) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = "/" + entry.path().lexically_relative(root).string();
        tree[rel] = entry.is_directory() ? "<dir>" : readFile(entry.path());
    }
    return tree;
}

// What changed on one side, as "side: written path" and "side: removed path".
std::set<std::string> changes(const std::string& side, const Tree& before, const Tree& after) {
    std::set<std::string> result;
    for (const auto& [path, content] : after) {
        const auto old = before.find(path);
        // A new folder is not reported, whereas the loop below does report a folder that has gone.
        // A file rewritten with equal content goes unnoticed.
        if (content != "<dir>" && (old == before.end() || old->second != content))
            result.insert(side + ": written " + path);
    }
    for (const auto& [path, content] : before)
        if (!after.count(path)) result.insert(side + ": removed " + path);
    return result;
}

std::set<std::string> listed(const Preview& p) {
    std::set<std::string> lines;
    for (const PreviewEntry& e : p.entries)
        lines.insert(e.group + ": " + e.action.action + " " + e.action.path);
    return lines;
}

class PreviewTest : public CoreFixture {
protected:
    PreviewTest() {
        now_ = std::time(nullptr);
        // The last run ends a minute ahead of every file written here.
        clock.set(fromUnixTime(now_ + 60));
        fs::create_directories(von + "/sub");
        fs::create_directories(nach);
        writeFile(von + "/nur-von.txt", "aaa");
        writeFile(von + "/sub/tief.txt", "tief");
        writeFile(nach + "/nur-nach.txt", "bb");
        writeFile(von + "/beide.txt", "neuer in Herkunft");
        writeFile(nach + "/beide.txt", "alt");
        // Fixed times make the source's file 100 seconds newer, so the outcome does not hang on
        // how fast the two were written.
        setMtime(von + "/beide.txt", now_ - 100);
        setMtime(nach + "/beide.txt", now_ - 200);
        job = simpleJob("vorschau.kvd", {{von, nach}}, "Art=1\nDoppelt=1\n");
        load(job);
    }

    // The preview of the pair as the editor reads it from the job file now.
    Preview preview() {
        // Reading the job from disk on every call lets a test edit its text and see the effect
        // without loading it into the core again. The pair is a copy, and its Vorgang points at a
        // local object that ends with this call.
        const JobDocument doc = JobDocument::open(job);
        TVorgangsliste file;
        file.Datei = job;
        TVergleichThread pair = doc.pairs.at(0).pair;
        pair.Vorgang = &file;
        return previewPair(pair, programPlaces(), clock);
    }

    // Translates the preview's groups into the notation of changes(). Other groups are dropped,
    // among them Sonstiges with its new folders, because changes() does not report new folders
    // either.
    std::set<std::string> planned(const Preview& p) {
        std::set<std::string> result;
        for (const PreviewEntry& e : p.entries) {
            if (e.group == "Herkunft -> Ziel") result.insert("nach: written " + e.action.path);
            if (e.group == "Ziel -> Herkunft") result.insert("von: written " + e.action.path);
            if (e.group == "Löschen")
                result.insert((e.action.direction == "Herkunft" ? "von" : "nach") +
                              std::string(": removed ") + e.action.path);
        }
        return result;
    }

    std::set<std::string> run() {
        const Tree vonBefore = snapshot(von);
        const Tree nachBefore = snapshot(nach);
        core.SyncNowAllClick();
        // The runs must have ended before the second snapshots, or part of their work would be
        // missing from the result.
        finishRuns();
        std::set<std::string> done = changes("von", vonBefore, snapshot(von));
        const std::set<std::string> nachDone = changes("nach", nachBefore, snapshot(nach));
        done.insert(nachDone.begin(), nachDone.end());
        return done;
    }

    time_t now_;
    std::string von = dir / "von";
    std::string nach = dir / "nach";
    std::string job;
};

TEST_F(PreviewTest, ListsExactlyWhatTheFirstRunThenDoes) {
    const Tree vonBefore = snapshot(von);
    const Preview p = preview();
    EXPECT_EQ(snapshot(von), vonBefore);  // the preview touched nothing
    const std::set<std::string> expected = {
        "nach: written /nur-von.txt", "nach: written /sub/tief.txt", "nach: written /beide.txt",
        "von: written /nur-nach.txt"};
    EXPECT_EQ(planned(p), expected);
    EXPECT_EQ(run(), expected);
    EXPECT_TRUE(p.messages.empty());
}

TEST_F(PreviewTest, ListsDeletionsAndTheOtherDirectionOfALaterRun) {
    run();
    deleteFile(nach + "/nur-von.txt");
    writeFile(nach + "/beide.txt", "neuer im Ziel");
    // 120 seconds ahead lies 60 beyond the clock's now_ + 60, so the file counts as changed after
    // the first run. The file deleted above was on both sides after that run, so its absence leads
    // to a deletion and not to a new copy.
    setMtime(nach + "/beide.txt", now_ + 120);
    const Preview p = preview();
    const std::set<std::string> expected = {"von: removed /nur-von.txt", "von: written /beide.txt"};
    EXPECT_EQ(planned(p), expected);
    EXPECT_EQ(run(), expected);
}

TEST_F(PreviewTest, GivesSizesAndDatesOfTheFilesConcerned) {
    const Preview p = preview();
    // Without this flag the test would also pass if the entry were missing.
    bool seen = false;
    for (const PreviewEntry& e : p.entries) {
        if (e.action.path != "/nur-von.txt") continue;
        seen = true;
        EXPECT_EQ(e.group, "Herkunft -> Ziel");
        EXPECT_EQ(e.size, 3);
        EXPECT_GT(e.date, 0);
    }
    EXPECT_TRUE(seen);
}

TEST_F(PreviewTest, AQuestionOfTheRunIsListedAsOne) {
    std::string text = readFile(job);
    // Replaces 9 characters, the length of "Doppelt=1". If the text were not found, replace would
    // throw std::out_of_range.
    text.replace(text.find("Doppelt=1"), 9, "Doppelt=0");
    writeFile(job, text);
    EXPECT_EQ(listed(preview()),
              (std::set<std::string>{
                  "Herkunft -> Ziel: kopieren /nur-von.txt",
                  "Herkunft -> Ziel: kopieren /sub/tief.txt", "Sonstiges: Verzeichnis anlegen /sub",
                  "Ziel -> Herkunft: kopieren /nur-nach.txt", "Rückfrage: nachfragen /beide.txt"}));
}

TEST_F(PreviewTest, AnArchivePreviewMakesNoFolder) {
    fs::remove_all(nach);
    std::string text = readFile(job);
    text.replace(text.find("Art=1"), 5, "Art=3");
    writeFile(job, text);
    // With Art=3 a missing target still gives a full list, while under Art=1, in the next test, it
    // gives a message and no entries.
    const Preview p = preview();
    EXPECT_FALSE(fs::exists(nach));
    EXPECT_EQ(listed(p), (std::set<std::string>{"Herkunft -> Ziel: kopieren /nur-von.txt",
                                                "Herkunft -> Ziel: kopieren /sub/tief.txt",
                                                "Herkunft -> Ziel: kopieren /beide.txt",
                                                "Sonstiges: Verzeichnis anlegen /sub"}));
}

TEST_F(PreviewTest, AMissingFolderIsReported) {
    fs::remove_all(nach);
    const Preview p = preview();
    EXPECT_TRUE(p.entries.empty());
    ASSERT_FALSE(p.messages.empty());
    EXPECT_THAT(p.messages[0], ::testing::HasSubstr(nach));
}

}  // namespace
}  // namespace tandrel
