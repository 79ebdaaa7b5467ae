#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <set>

#include "tests/fakes/enginefixture.h"

namespace tandrel {
namespace {

using namespace test;
using Tree = std::map<std::string, std::string>;
namespace fs = std::filesystem;

class RecordingPlan : public PlanSink {
public:
    void planned(int32_t, const PlannedAction& action) override {
        std::lock_guard lock(mutex_);
        actions.push_back(action);
    }
    std::vector<PlannedAction> actions;

private:
    std::mutex mutex_;
};

// Every entry below a root with its content (or "<dir>") and its last-write time.
std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> result;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        lstat(entry.path().c_str(), &st);
        const std::string rel = "/" + entry.path().lexically_relative(root).string();
        result[rel] = (entry.is_directory() ? std::string("<dir>") : readFile(entry.path())) + "@" +
                      std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    }
    return result;
}

// What happened to one side between two snapshots, as "side: written path" and "side: removed
// path" (a removed folder stands for everything in it).
std::set<std::string> changes(const std::string& side, const Tree& before, const Tree& after) {
    std::set<std::string> result;
    for (const auto& [path, value] : after) {
        const auto old = before.find(path);
        const bool folder = value.rfind("<dir>", 0) == 0;
        if (!folder && (old == before.end() || old->second.substr(0, old->second.find('@')) !=
                                                   value.substr(0, value.find('@'))))
            result.insert(side + ": written " + path);
        if (folder && old == before.end()) result.insert(side + ": written " + path);
    }
    for (const auto& [path, value] : before) {
        if (after.count(path)) continue;
        const std::string parent = path.substr(0, path.rfind('/'));
        if (!parent.empty() && before.count(parent) && !after.count(parent)) continue;
        result.insert(side + ": removed " + path);
    }
    return result;
}

// The same, as the plan announced it.
std::set<std::string> planned(const std::vector<PlannedAction>& actions) {
    std::set<std::string> result;
    for (const PlannedAction& a : actions) {
        if (a.direction == "Herkunft -> Ziel") result.insert("nach: written " + a.path);
        if (a.direction == "Ziel -> Herkunft") result.insert("von: written " + a.path);
        if (a.action.find("löschen") != std::string::npos)
            result.insert((a.direction == "Herkunft" ? "von" : "nach") + std::string(": removed ") +
                          a.path);
    }
    return result;
}

class PlanTest : public EngineFixture {
protected:
    // A two-way pair that last ran in 2030; the files made before count as untouched since.
    RunParams lastRun2030() {
        RunParams p = params();
        p.letzte = lastRunAfterFiles();
        p.w2 = 2;  // double changes: keep the source's version
        return p;
    }
    void makeTree() {
        file(von("same.txt"), "same");
        file(nach("same.txt"), "same");
        file(von("gone-in-target.txt"), "g1");
        file(nach("gone-in-source.txt"), "g2");
        file(von("newer-in-source.txt"), "new", kFuture);
        file(nach("newer-in-source.txt"), "old");
        file(von("newer-in-target.txt"), "old");
        file(nach("newer-in-target.txt"), "new", kFuture);
        file(von("both.txt"), "source", kFuture);
        file(nach("both.txt"), "target", kFuture + 100);
        file(von("old-folder/x.txt"), "x");
        file(nach("sub/only-in-target.txt"), "t");
        folder(von("sub"));
        // Folders of the tree were made now, long before the last run: not new.
        for (const char* f : {"old-folder", "sub"}) setMtime(von(f), kOld);
    }
};

TEST_F(PlanTest, ADryRunAnnouncesExactlyWhatTheRunThenDoes) {
    makeTree();
    clock.set(lastRunAfterFiles());
    RunParams p = lastRun2030();
    const Tree vonBefore = snapshot(von());
    const Tree nachBefore = snapshot(nach());

    RecordingPlan plan;
    context.plan = &plan;
    const RunResult dry = run(p);
    context.plan = nullptr;
    EXPECT_FALSE(dry.Abbrecher);
    EXPECT_EQ(dry.Ende, 0);  // no new last run
    // Nothing changed: contents, times, and the memory the fixture wrote.
    EXPECT_EQ(snapshot(von()), vonBefore);
    EXPECT_EQ(snapshot(nach()), nachBefore);
    const std::string memoryBefore = readFile(memoryFile(p));

    p.memory = RunParams::Memory::Kept;
    const RunResult real = run(p);
    EXPECT_FALSE(real.Abbrecher);
    std::set<std::string> done = changes("von", vonBefore, snapshot(von()));
    const std::set<std::string> doneNach = changes("nach", nachBefore, snapshot(nach()));
    done.insert(doneNach.begin(), doneNach.end());
    EXPECT_EQ(planned(plan.actions), done);
    EXPECT_THAT(done, ::testing::IsSupersetOf(
                          {"von: removed /gone-in-target.txt", "nach: removed /gone-in-source.txt",
                           "von: removed /old-folder", "nach: written /newer-in-source.txt",
                           "von: written /newer-in-target.txt", "nach: written /both.txt",
                           "nach: removed /sub/only-in-target.txt"}));
    EXPECT_NE(readFile(memoryFile(p)), memoryBefore);
}

TEST_F(PlanTest, ADeletionIsNotMadeWhenItsFileChangedAfterTheWalk) {
    file(von("a.txt"), "a");
    file(von("b.txt"), "b");
    RunParams p = params();
    p.letzte = lastRunAfterFiles();
    clock.set(lastRunAfterFiles());
    // After the walk, before the deletions: the user saves a.txt again.
    context.levelWalked = [&](const std::string& Unterverz) {
        if (Unterverz == "/") writeFile(von("a.txt"), "a2");
    };
    const RunResult r = run(p);
    EXPECT_EQ(tree(von()), (Tree{{"a.txt", "a2"}}));
    EXPECT_TRUE(
        logged(lineOf(r, 2, "Nicht gelöscht, seit der Prüfung verändert: " + von("a.txt"))));
    EXPECT_EQ(r.Ergebnis.geloescht, 1);
}

// The name came back on the other side after the walk: the deletion would carry over a
// removal that no longer holds, so it is left for the next run to judge.
TEST_F(PlanTest, ADeletionIsNotMadeWhenItsNameAppearedOnTheOtherSideAfterTheWalk) {
    struct Case {
        const char* name;
        std::string planned;   // below von, missing in nach when the walk passes
        std::string appeared;  // below nach, made once the walk is done
    };
    const Case cases[] = {
        {"a file", "a.txt", "a.txt"},
        {"a folder", "old/x.txt", "old/neu.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyFolders();
        file(von(c.planned), "von");
        file(von("keep.txt"), "k");
        file(nach("keep.txt"), "k");
        RunParams p = params();
        p.letzte = lastRunAfterFiles();
        clock.set(lastRunAfterFiles());
        context.levelWalked = [&](const std::string& Unterverz) {
            if (Unterverz == "/") file(nach(c.appeared), "nach");
        };
        const RunResult r = run(p);
        context.levelWalked = nullptr;
        EXPECT_EQ(readFile(von(c.planned)), "von");
        EXPECT_EQ(readFile(nach(c.appeared)), "nach");
        const std::string top = c.planned.substr(0, c.planned.find('/'));
        EXPECT_TRUE(
            logged(lineOf(r, 2, "Nicht gelöscht, seit der Prüfung verändert: " + von(top))));
        EXPECT_EQ(r.Ergebnis.geloescht, 0);
    }
}

TEST_F(PlanTest, DeletingMostOfASideIsAskedFirst) {
    struct Case {
        const char* name;
        int files;      // in the source, all untouched since the last run
        int deletions;  // of them missing in the target
        int8_t policy;  // Loeschen
        std::deque<bool> answers;
        bool asked;
        int left;  // files the source holds afterwards
    };
    const Case cases[] = {
        {"9 of 10: not asked", 10, 9, 1, {}, false, 1},
        {"10 of 20, half: not asked", 20, 10, 1, {}, false, 10},
        {"10 of 19: asked, No", 19, 10, 1, {false}, true, 19},
        {"10 of 19: asked, Yes", 19, 10, 1, {true}, true, 9},
        {"10 of 19 moved aside: asked", 19, 10, 3, {false}, true, 19},
        {"10 of 19, never deleted: not asked", 19, 10, 2, {}, false, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyFolders();
        for (int i = 0; i < c.files; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            file(von(name), name);
            if (i >= c.deletions) file(nach(name), name);
        }
        RunParams p = params();
        p.letzte = lastRunAfterFiles();
        p.loeArt = c.policy;
        p.loeVerz = dir / "Loesch";
        dialogs.goAheadAnswers = c.answers;
        const size_t shownBefore = dialogs.shown().size();
        const RunResult r = run(p);
        const auto shown = dialogs.shown();
        const bool asked = shown.size() > shownBefore && shown.back().kind == "goahead";
        EXPECT_EQ(asked, c.asked);
        if (asked) {
            EXPECT_THAT(shown.back().text,
                        ::testing::HasSubstr("Der Abgleich würde " + std::to_string(c.deletions) +
                                             " von " + std::to_string(c.files) + " Dateien in " +
                                             dir / "von löschen"));
        }
        EXPECT_EQ(static_cast<int>(tree(von()).size()), c.left);
        // Refused: the run counts as aborted, so the pair's last run stays.
        EXPECT_EQ(r.Abbrecher, c.asked && !c.answers.front());
    }
}

// The limit is about files: a removed folder counts with every file below it, and neither it
// nor its subfolders count as files.
TEST_F(PlanTest, ADeletedFolderCountsWithItsFilesAndNotItsFolders) {
    struct Case {
        const char* name;
        bool fromSource;                 // the folder is gone from the target, else the source
        std::vector<std::string> files;  // below the removed folder "old"
        int kept;                        // files on both sides
        std::string question;            // empty: not asked
    };
    std::vector<std::string> flat;    // 12 files
    std::vector<std::string> nested;  // 12 files in three levels of subfolders
    std::vector<std::string> spread;  // 9 files in 12 subfolders, 3 of them empty
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i);
        flat.push_back("f" + n);
        nested.push_back((i < 4 ? "a/f" : i < 8 ? "b/f" : "b/c/f") + n);
        spread.push_back("d" + n + (i < 9 ? "/f" : "/"));
    }
    const Case cases[] = {
        {"flat", false, flat, 1, "12 von 13 Dateien in " + dir / "nach löschen"},
        {"nested", false, nested, 1, "12 von 13 Dateien in " + dir / "nach löschen"},
        {"nested, in the source", true, nested, 1, "12 von 13 Dateien in " + dir / "von löschen"},
        {"many folders, few files", false, spread, 10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyFolders();
        const std::string side = c.fromSource ? von() : nach();
        for (const std::string& f : c.files) {
            if (f.back() == '/')
                folder(side + "old/" + f);
            else
                file(side + "old/" + f, "x");
        }
        for (int i = 0; i < c.kept; ++i) {
            const std::string name = "keep" + std::to_string(i) + ".txt";
            file(von(name), "k");
            file(nach(name), "k");
        }
        RunParams p = params();
        p.letzte = lastRunAfterFiles();
        const size_t shownBefore = dialogs.shown().size();
        const RunResult r = run(p);
        const auto shown = dialogs.shown();
        const bool asked = shown.size() > shownBefore;
        EXPECT_EQ(asked, !c.question.empty());
        if (asked && !c.question.empty()) {
            EXPECT_EQ(shown.back().kind, "goahead");
            EXPECT_THAT(shown.back().text, ::testing::HasSubstr(c.question));
        }
        // Asked and refused: nothing is removed.
        EXPECT_EQ(r.Abbrecher, asked);
        EXPECT_EQ(fileExists(side + "old"), asked);
    }
}

}  // namespace
}  // namespace tandrel
