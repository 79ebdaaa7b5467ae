#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/filecopy.h"
#include "tests/fakes/mountedtarget.h"
#include "tests/fakes/situationfixture.h"

namespace tandrel::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// Another program changes the pair between the run's look at a path and its change of it:
// the run's hook makes the change at that moment.
class RaceTest : public SituationTest {
protected:
    RaceTest() {
        file(outside("fremd.txt"), "fremd");
        file(outside("f.txt"), "fremd f");
        file(outside("sub/f.txt"), "fremd sub");
    }
    std::string outside(const std::string& rel = "") const { return dir / ("draussen/" + rel); }
    // The folder moved aside within its root, a link to the outside folder in its place.
    void swapForLink(const std::string& folder) const {
        fs::rename(folder, folder + ".alt");
        fs::create_directory_symlink(outside(), folder);
    }
    // change, once, when the run comes to that moment for path; with no path, once the walk
    // is complete, before the deletions it planned.
    void at(RunMoment which, const std::string& path, std::function<void()> change) {
        if (path.empty()) {
            context.levelWalked = [=](const std::string& Unterverz) {
                if (Unterverz == "/") change();
            };
            return;
        }
        auto done = std::make_shared<bool>(false);
        context.beforeChange = [=](RunMoment m, const std::string& p) {
            if (m != which || p != path || *done) return;
            *done = true;
            change();
        };
    }
    // A two-way pair in step, holding X/f.txt, X/sub/f.txt and keep.txt on both sides; not
    // read afterwards, which would make the files used since the run.
    RunResult inStep(const RunParams& p) {
        file(von("X/f.txt"), "f");
        file(von("X/sub/f.txt"), "sub f");
        file(von("keep.txt"), "k");
        const RunResult r = first(p);
        EXPECT_EQ(r.Ergebnis.kopiert, 3);
        return r;
    }
    const Tree outsideTree() const { return tree(outside()); }
};

// A folder swapped for a link to a folder outside the pair between a look and a change:
// nothing outside is written or deleted, and the run says it failed. What the folder held is
// kept where the change had not started on it; a deletion already under way goes on in the
// folder it checked, which keeps its other files. As root and as a user who owns the pair.
TEST_F(RaceTest, AFolderSwappedForALinkNeverLeadsOutsideThePair) {
    struct Case {
        const char* name;
        std::function<void()> before;  // after the pair is in step
        RunMoment moment;
        std::string path;
        std::string swapped;
        Tree aside;  // the swapped folder after the run, where it was moved
        int failures;
    };
    const RunParams p = params();
    const Case cases[] = {
        {"a copy into it",
         [this] { file(von("X/neu.txt"), "neu", kFuture); },
         RunMoment::Copy,
         nach("X/neu.txt"),
         nach("X"),
         {{"f.txt", "f"}, {"sub", "<dir>"}, {"sub/f.txt", "sub f"}},
         1},
        {"a deletion in it",
         [this] { fs::remove(von("X/f.txt")); },
         RunMoment::Delete,
         nach("X/f.txt"),
         nach("X"),
         {{"sub", "<dir>"}, {"sub/f.txt", "sub f"}},
         0},
        {"the deletions after the walk",
         [this] {
             fs::remove(von("X/f.txt"));
             fs::remove(von("X/sub/f.txt"));
         },
         RunMoment::Delete,
         "",
         nach("X/sub"),
         {{"f.txt", "sub f"}},
         1},
        {"a folder removal below it",
         [this] { fs::remove_all(von("X")); },
         RunMoment::FolderRemoval,
         nach("X/"),
         nach("X/sub"),
         {{"f.txt", "sub f"}},
         2},
    };
    for (const bool asNobody : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (asNobody ? " as nobody" : " as root"));
            emptyFolders();
            fs::remove_all(dir / "Laeufe");
            const Tree before = outsideTree();
            const auto runs = [&] {
                const RunResult r1 = inStep(p);
                c.before();
                at(c.moment, c.path, [&] { swapForLink(c.swapped); });
                return static_cast<int>(next(p, r1).Ergebnis.fehler);
            };
            if (asNobody) giveToNobody(dir.path());
            const int failures = asNobody ? runAsNobody(runs) : runs();
            context.beforeChange = nullptr;
            context.levelWalked = nullptr;
            EXPECT_EQ(outsideTree(), before);
            EXPECT_EQ(tree(c.swapped + ".alt"), c.aside);
            EXPECT_EQ(failures, c.failures);
            fs::remove(c.swapped);
            fs::remove_all(c.swapped + ".alt");
        }
    }
}

// A file saved into a folder while the run removes it stays, and so does the folder; the
// run reports it, and the next run copies the file back to the other side.
TEST_F(RaceTest, AFileSavedIntoAFolderDuringItsRemovalStays) {
    const RunParams p = params();
    const RunResult r1 = inStep(p);
    fs::remove_all(von("X"));
    at(RunMoment::FolderRemoval, nach("X/"), [&] { file(nach("X/gerettet.txt"), "neu", kFuture); });
    const RunResult r2 = next(p, r1);
    context.beforeChange = nullptr;
    EXPECT_EQ(tree(nach("X")), (Tree{{"gerettet.txt", "neu"}}));
    EXPECT_GE(r2.Ergebnis.fehler, 1);
    EXPECT_TRUE(logged(lineOf(
        r2, 1, "Nicht gelöscht, seit der Prüfung neu oder verändert: " + nach("X/gerettet.txt"))));
    const RunResult r3 = next(p, r2);
    EXPECT_EQ(tree(von("X")), (Tree{{"gerettet.txt", "neu"}}));
    expectConverged(p, r3);
}

// What the walk did not check is not removed with its folder: an entry saved before the
// removal starts, or one changed since the walk, stays with the folder around it.
TEST_F(RaceTest, AFolderRemovalTakesOnlyWhatTheWalkChecked) {
    const RunParams p = params();
    const RunResult r1 = inStep(p);
    fs::remove_all(von("X"));
    at(RunMoment::Delete, nach("X/f.txt"), [&] {
        file(nach("X/sub/neu.txt"), "neu");
        fs::remove(nach("X/sub/f.txt"));
        file(nach("X/sub/f.txt"), "neu gespeichert");
    });
    const RunResult r2 = next(p, r1);
    context.beforeChange = nullptr;
    EXPECT_EQ(tree(nach("X")),
              (Tree{{"sub", "<dir>"}, {"sub/f.txt", "neu gespeichert"}, {"sub/neu.txt", "neu"}}));
    EXPECT_EQ(r2.Ergebnis.fehler, 2);
}

// The destination saved again between the copy's look and its placing: the copy does not
// replace it, and the next run meets both versions as a double change.
TEST_F(RaceTest, ADestinationSavedBeforeTheCopyTakesItsNameIsKept) {
    const RunParams p = params();
    const RunResult r1 = inStep(p);
    file(von("X/f.txt"), "Herkunft", kFuture);
    at(RunMoment::Place, nach("X/f.txt"), [&] { file(nach("X/f.txt"), "Ziel", kFuture + 5); });
    const RunResult r2 = next(p, r1);
    context.beforeChange = nullptr;
    EXPECT_EQ(readFile(nach("X/f.txt")), "Ziel");
    EXPECT_EQ(readFile(von("X/f.txt")), "Herkunft");
    EXPECT_TRUE(logged(
        lineOf(r2, 2, "Nicht kopiert, Ziel seit der Prüfung verändert: " + nach("X/f.txt"))));
    const RunResult r3 = next(p, r2);
    EXPECT_EQ(r3.Ergebnis.offen, 1);
    EXPECT_EQ(readFile(nach("X/f.txt")), "Ziel");
    EXPECT_EQ(readFile(von("X/f.txt")), "Herkunft");
}

std::vector<std::string> copyTemps(const std::string& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (isCopyTempName(entry.path().filename().string())) found.push_back(entry.path());
    return found;
}

// A run killed while it copies leaves its temporary files where the file system has no
// unnamed ones (an exFAT stick through FUSE); the next run removes them and completes. On
// Linux's own disks nothing is left to remove.
TEST_F(RaceTest, AfterAKilledRunTheNextRunLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        const char* kind;  // of the FUSE mount for the target; none: the test folder's disk
        size_t leftovers;
    };
    const Case cases[] = {{"local disk", nullptr, 0}, {"exFAT through FUSE", "exfat", 1}};
    const RunParams p = params();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyFolders();
        fs::remove_all(dir / "Laeufe");
        std::unique_ptr<MountedTarget> mount;
        if (c.kind) {
            mount = std::make_unique<MountedTarget>(c.kind, dir / "nach");
            if (!mount->mounted()) {
                ADD_FAILURE() << mount->failure();
                continue;
            }
        }
        file(von("a.txt"), "a");
        file(von("f.txt"), "f");
        at(RunMoment::Place, nach("f.txt"), [] { raise(SIGKILL); });
        EXPECT_EQ(runInChild([&] { return first(p).ended ? 0 : 1; }), -1);  // killed
        context.beforeChange = nullptr;
        EXPECT_EQ(copyTemps(nach()).size(), c.leftovers);
        const RunResult r = first(p);
        EXPECT_TRUE(copyTemps(nach()).empty());
        EXPECT_EQ(tree(nach()), tree(von()));
        EXPECT_EQ(r.Ergebnis.fehler, 0);
        if (c.leftovers > 0) {
            EXPECT_TRUE(logged(lineOf(r, 2, "Reste abgebrochener Kopien entfernt: 1")));
        }
    }
}

}  // namespace
}  // namespace tandrel::test
