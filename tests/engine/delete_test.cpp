/*
 * Runs the whole engine over a left and a right folder in which something exists on one side only,
 * then checks the disk, the log lines and the result counts. The deletion policy comes from
 * deleting(): 1 removes, 2 keeps, 3 copies into a backup folder and removes afterwards. Some tests
 * step in while the run is going, through hooks on the clock or on the run's context, to change a
 * file, cancel or terminate at a chosen moment. Tests that loop over cases reset the folders or
 * the log between runs, since a leftover would count for the next case.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fakes/enginefixture.h"

namespace tandrel {
namespace {

using namespace test;
using ::testing::ElementsAreArray;
using Tree = std::map<std::string, std::string>;

// Deletions through a two-way run: after the last run's moment nothing was touched, so a
// file or folder on one side only counts as deleted on the other.
class DeleteTest : public EngineFixture {
protected:
    // Without a backup folder loeVerz stays empty, which policy 3 answers by keeping the file. The
    // tests pass the folder both with and without its final slash and expect the same backup
    // paths.
    RunParams deleting(int8_t loeArt, const std::string& loeVerz = "") const {
        RunParams p = params();
        p.letzte = lastRunAfterFiles();
        p.loeArt = loeArt;
        p.loeVerz = loeVerz;
        return p;
    }
    // Takes the log lines that begin with this run's level 9 head and cuts the head off, so what
    // is left is the bare path. The order of the log is kept, which lets a test check that parents
    // are made before their children.
    std::vector<std::string> createdFolderLines(const RunResult& r) const {
        std::vector<std::string> result;
        const std::string head = lineOf(r, 9, "Verzeichnis angelegt:");
        for (const std::string& l : runLines())
            if (l.rfind(head, 0) == 0) result.push_back(l.substr(head.size()));
        return result;
    }
    // The final slash matters: backupOf() appends a path without its leading slash, so /t/von/f
    // becomes /t/bak/t/von/f. Without it the two parts would run together.
    std::string bak() const { return dir / "bak/"; }
    // Where policy 3 puts a file: the backup folder, then the path without its leading "/".
    std::string backupOf(const std::string& path) const { return bak() + path.substr(1); }
};

TEST_F(DeleteTest, PoliciesForOneFile) {
    struct Case {
        const char* name;
        int8_t loeArt;
        std::string loeVerz;
        bool stays;
        std::string ownLine;  // the policy's own line, if any
    };
    const std::string f = dir / "von/f";
    const Case cases[] = {
        {"normal: deleted, read-only too", 1, "", false, ""},
        {"never", 2, "", true, "(8)Vergl[1]: Inieinstellung verhindert Delete von " + f},
        {"unknown policy: nothing", 0, "", true, ""},
        {"move without a backup folder: kept", 3, "", true,
         "(1)Vergl[1]: Kein Sicherungsverzeichnis, nicht gelöscht: " + f},
        {"move with a relative backup folder: kept", 3, "bak", true,
         "(1)Vergl[1]: Kein Sicherungsverzeichnis, nicht gelöscht: " + f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected lines name Vergl[1] in all cases, and logged() searches the whole log, so
        // the log starts afresh; otherwise a line of an earlier case could satisfy a later one.
        writeFile(dir / "Main.log", "");
        log.Reset(dir.path(), 1);
        file(von("f"), "f");
        // Removing a file needs write permission on its folder, not on the file, so a read-only
        // file must go under policy 1 like any other.
        chmod(von("f").c_str(), 0444);
        run(deleting(c.loeArt, c.loeVerz));
        EXPECT_EQ(fileExists(von("f")), c.stays);
        // Expected in all five cases, also where the file stays: this line alone does not prove
        // that the file is gone.
        EXPECT_TRUE(logged("(2)Vergl[1]: Gelöscht: f aus Verzeichnis " + dir / "von"));
        if (!c.ownLine.empty()) {
            EXPECT_TRUE(logged(c.ownLine));
        }
        // A kept file must not be taken for a new one either and copied to the other side.
        EXPECT_TRUE(tree(nach()).empty());
    }
}

TEST_F(DeleteTest, MoveCopiesIntoTheMirroredBackupPathThenDeletes) {
    file(von("a/b/c.txt"), "c", kOld + 1);
    chmod(von("a/b/c.txt").c_str(), 0640);
    // With the folder present on both sides only the file is one-sided, so the run deletes a
    // single file and not a whole folder.
    folder(nach("a/b"));
    const RunResult r = run(deleting(3, dir / "bak"));
    EXPECT_FALSE(fileExists(von("a/b/c.txt")));
    const std::string backup = backupOf(von("a/b/c.txt"));
    EXPECT_EQ(readFile(backup), "c");
    struct stat st {};
    lstat(backup.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, kOld + 1);  // the exact time, also in the backup
    EXPECT_TRUE(logged(lineOf(r, 8, "Kopie statt Löschen von " + von("a/b/c.txt"))));
    // Every missing level from the backup folder down, once, with its "/".
    std::vector<std::string> expected;
    // Starts at the slash that ends the backup folder and steps from slash to slash. For
    // /t/bak/t/von/a/b/c.txt this gives /t/bak/, /t/bak/t/, /t/bak/t/von/ and so on to .../a/b/;
    // the file name holds no further slash, so the loop ends there.
    for (size_t slash = bak().size() - 1; slash != std::string::npos;
         slash = backup.find('/', slash + 1))
        expected.push_back(backup.substr(0, slash + 1));
    EXPECT_THAT(createdFolderLines(r), ElementsAreArray(expected));
    // The copy into the backup folder counts in the copy window like an ordinary copy.
    EXPECT_EQ(display.kopie()->view().AnzahlDat, "Anzahl Dateien: 1 kopiert");
}

// Every version moved aside stays: a taken name gets the time of the move, and a number
// within one second; a name whose only dot leads has no extension to keep.
TEST_F(DeleteTest, ALaterMoveKeepsTheEarlierBackups) {
    // The clock is fixed so that the stamp is known beforehand, and so that h.txt meets a stamp
    // already in use and has to fall back on the number.
    clock.set(encodeDateTime(2026, 12, 16, 9, 5, 33));
    const std::string stamp = " 2026_12_16 09_05_33";
    const struct {
        std::string name;
        std::vector<std::string> taken;
        std::string expected;
    } cases[] = {
        {"f.txt", {}, "f.txt"},
        {"g.txt", {"g.txt"}, "g" + stamp + ".txt"},
        {"h.txt", {"h.txt", "h" + stamp + ".txt"}, "h" + stamp + " (2).txt"},
        {".profil", {".profil"}, ".profil" + stamp},
        {"ohne", {"ohne"}, "ohne" + stamp},
    };
    for (const auto& c : cases) {
        // The old backups hold their own names as content, so a swapped or overwritten one would
        // show up below.
        for (const std::string& taken : c.taken) file(backupOf(von(taken)), "alt " + taken);
        file(von(c.name), "neu");
    }
    // One run moves all five files, so they also must not disturb one another within the same
    // second.
    const RunResult r = run(deleting(3, bak()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(fileExists(von(c.name)));
        EXPECT_EQ(readFile(backupOf(von(c.expected))), "neu");
        for (const std::string& taken : c.taken)
            EXPECT_EQ(readFile(backupOf(von(taken))), "alt " + taken);
    }
    // A file moved to the backup folder counts as deleted.
    EXPECT_EQ(r.Ergebnis.geloescht, 5);
}

// A name that the time would make longer than a file system takes is shortened before its
// extension; the move is made, and the earlier version stays.
TEST_F(DeleteTest, ALongNameMovedAsideAgainIsShortened) {
    clock.set(encodeDateTime(2026, 12, 16, 9, 5, 33));
    // 236 + 2 + 4 bytes is a valid name by itself, but the stamp adds 20 and would make it 262,
    // over the usual limit of 255 bytes.
    const std::string name = std::string(236, 'x') + "\xc3\xa4.txt";  // 242 bytes, an umlaut
    file(backupOf(von(name)), "alt");
    file(von(name), "neu");
    const RunResult r = run(deleting(3, bak()));
    EXPECT_EQ(r.Ergebnis.fehler, 0);
    EXPECT_EQ(r.Ergebnis.geloescht, 1);
    EXPECT_FALSE(fileExists(von(name)));
    EXPECT_EQ(readFile(backupOf(von(name))), "alt");
    // Cut to 255 bytes before the extension: the umlaut goes with the cut x's.
    const std::string stamped = std::string(231, 'x') + " 2026_12_16 09_05_33.txt";
    // 255 less 20 for the stamp and 4 for ".txt" leaves 231 bytes of the stem. The length counts
    // in bytes, not characters, which is why the name holds a two-byte letter.
    EXPECT_EQ(stamped.size(), 255u);
    EXPECT_EQ(readFile(backupOf(von(stamped))), "neu");
}

// The backup of a file in a folder only its owner may enter lies in such a folder too.
TEST_F(DeleteTest, BackupFoldersKeepTheRightsOfTheirOrigins) {
    file(von("privat/tief/f.txt"), "f");
    // Two different modes, so that a backup level that took its parent's rights, or one fixed
    // mode, would fail.
    chmod(von("privat").c_str(), 0700);
    chmod(von("privat/tief").c_str(), 0750);
    folder(nach("privat/tief"));
    run(deleting(3, bak()));
    EXPECT_EQ(readFile(backupOf(von("privat/tief/f.txt"))), "f");
    struct stat st {};
    ASSERT_EQ(stat(backupOf(von("privat")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // st still holds the values of the folder above, so a failed stat has to end the test here
    // before they are compared.
    ASSERT_EQ(stat(backupOf(von("privat/tief")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
}

// A file saved again while its backup copy is made, or read after the walk planned its
// deletion, is no longer what the walk judged: it stays for the next run.
TEST_F(DeleteTest, AFileUsedBetweenTheCheckAndItsRemovalStays) {
    const struct {
        const char* name;
        int8_t loeArt;
        bool duringBackup;
    } cases[] = {
        {"saved again during its backup copy", 3, true},
        {"read after the walk", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emptyFolders();
        std::filesystem::remove_all(bak());
        // The same on both sides, so f.txt is the only difference the run finds.
        file(von("keep.txt"), "k");
        file(nach("keep.txt"), "k");
        file(von("f.txt"), "alt");
        // For a backup the Copy moment reports the target path, so the hook compares with
        // backupOf(). The original gets a new length and a new time just before its old state
        // would be copied and removed.
        context.beforeChange = [&](RunMoment moment, const std::string& path) {
            if (c.duringBackup && moment == RunMoment::Copy && path == backupOf(von("f.txt")))
                file(von("f.txt"), "neu gespeichert", kOld + 60);
        };
        // Reading changes neither content nor modification time; the access time is the one trace
        // it leaves. The hook waits for the root level, when the walk has already judged the file.
        context.levelWalked = [&](const std::string& Unterverz) {
            if (!c.duringBackup && Unterverz == "/") readFile(von("f.txt"));
        };
        const RunResult r = run(deleting(c.loeArt, bak()));
        // The hooks hold references to this case's variables and must not outlive the loop pass.
        context.beforeChange = nullptr;
        context.levelWalked = nullptr;
        EXPECT_TRUE(fileExists(von("f.txt")));
        EXPECT_EQ(r.Ergebnis.geloescht, 0);
        EXPECT_TRUE(
            logged(lineOf(r, 2, "Nicht gelöscht, seit der Prüfung verändert: " + von("f.txt"))));
    }
}

TEST_F(DeleteTest, AFileWhoseBackupFailsStays) {
    file(dir / "datei", "kein Ordner");
    file(von("f"), "f");
    // The backup folder is a regular file, so no folder can be made below it and the system
    // answers ENOTDIR. The original may go only after its backup succeeded.
    const RunResult r = run(deleting(3, dir / "datei"));
    EXPECT_EQ(readFile(von("f")), "f");
    EXPECT_TRUE(logged(lineOf(r, 1,
                              "Kopierfehler: Zieldatei nicht erzeugt: " + dir / "datei" + von("f") +
                                  " (" + errorText(ENOTDIR) + ")")));
}

TEST_F(DeleteTest, ACancelledBackupKeepsTheFile) {
    file(von("f"), "f");
    // The copy window does not exist yet at early clock readings, so the pointer is tested before
    // it is used.
    clock.eachNow = [this] {
        auto kopie = display.kopie();
        if (kopie && kopie->fort() == 1) kopie->AbbrechenClick();
    };
    EXPECT_TRUE(run(deleting(3, bak())).Abbrecher);
    EXPECT_EQ(readFile(von("f")), "f");
    // A cancelled copy must not leave a partial backup that looks like a complete one.
    EXPECT_FALSE(fileExists(backupOf(von("f"))));
}

// Here the one-sided folder lies on the right, so deletion also works in the other direction. The
// trees map a relative path to the file's content, to "<dir>", or to "-> " and a link's target.
TEST_F(DeleteTest, FolderRemovalByPolicy) {
    struct Case {
        const char* name;
        int8_t loeArt;
        Tree left;    // what stays of the folder
        Tree backup;  // what the backup folder holds of it
        bool removed;
    };
    const Case cases[] = {
        {"normal", 1, {}, {}, true},
        {"never: the folder stays as it is, empty folders too",
         2,
         {{"a", "a"},
          {"leer", "<dir>"},
          {"link", "-> ../../aussen"},
          {"sub", "<dir>"},
          {"sub/b", "b"}},
         {},
         false},
        {"move: files and links mirrored, empty folders leave no trace",
         3,
         {},
         {{"a", "a"}, {"link", "-> ../../aussen"}, {"sub", "<dir>"}, {"sub/b", "b"}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "Main.log", "");
        log.Reset(dir.path(), 1);
        std::filesystem::remove_all(bak());
        // Lies outside both sides and is reached through the link made below: from nach/weg,
        // ../../aussen leads to this folder. A removal that followed links would delete geheim.
        file(dir / "aussen/geheim", "g");
        file(nach("weg/a"), "a");
        file(nach("weg/sub/b"), "b");
        folder(nach("weg/leer"));
        // After the "never" case the same link is still there; the call then fails and leaves it
        // as it is, so its result is not checked.
        symlink("../../aussen", nach("weg/link").c_str());
        const RunResult r = run(deleting(c.loeArt, bak()));
        EXPECT_EQ(tree(nach("weg")), c.left);
        EXPECT_EQ(tree(backupOf(nach("weg"))), c.backup);
        // Tells a removed folder from one merely emptied, which the comparison of the trees need
        // not show.
        EXPECT_EQ(fileExists(nach("weg")), !c.removed);
        EXPECT_EQ(tree(dir / "aussen"), (Tree{{"geheim", "g"}}));
        const bool removes = c.loeArt != 2;
        EXPECT_EQ(logged(lineOf(r, 9, "Verzeichnis löschen: " + nach("weg"))), removes);
        EXPECT_EQ(logged(lineOf(r, 9, "Verzeichnis löschen läuft rekursiv.")), removes);
        // The top folder is logged with a final slash, the subfolder below without one; the
        // comparison is exact.
        EXPECT_EQ(
            logged(lineOf(r, 2, "Verzeichnis inkl. Unterverzeichnisse gelöscht: " + nach("weg/"))),
            c.removed);
        EXPECT_EQ(logged(lineOf(
                      r, 2, "Verzeichnis inkl. Unterverzeichnisse gelöscht: " + nach("weg/leer"))),
                  removes);
        EXPECT_EQ(logged(lineOf(r, 8, "Inieinstellung verhindert Delete von " + nach("weg"))),
                  !removes);
        EXPECT_EQ(r.Ergebnis.geloescht > 0, removes);
        EXPECT_TRUE(tree(von()).empty());
    }
}

TEST_F(DeleteTest, AnEmptyFolderGoesAtOnce) {
    folder(von("leer"));
    const RunResult r = run(deleting(1));
    EXPECT_FALSE(fileExists(von("leer")));
    // The first pattern would also catch "Verzeichnis löschen läuft rekursiv.", so the exact list
    // below proves that an empty folder is removed without a recursive pass.
    std::vector<std::string> folderLines;
    for (const std::string& l : runLines())
        if (l.find("Verzeichnis l") != std::string::npos ||
            l.find("Verzeichnis inkl") != std::string::npos)
            folderLines.push_back(l);
    EXPECT_THAT(
        folderLines,
        ElementsAreArray(
            {lineOf(r, 9, "Verzeichnis löschen: " + von("leer")),
             lineOf(r, 2, "Verzeichnis inkl. Unterverzeichnisse gelöscht: " + von("leer"))}));
}

TEST_F(DeleteTest, TerminationStopsARemovalAtTheNextFolder) {
    for (const char* name : {"weg/1/f", "weg/2/f", "weg/3/f"}) file(nach(name), "x");
    // Terminates the run at the first clock reading after one of the three folders has
    // disappeared, whichever goes first. current is read once, so the test for null and the call
    // use the same pointer.
    clock.eachNow = [this] {
        int gone = 0;
        for (const char* name : {"weg/1", "weg/2", "weg/3"}) gone += !fileExists(nach(name));
        Vergleiche* running = current;
        if (gone > 0 && running) running->Terminate();
    };
    run(deleting(1));
    EXPECT_EQ(tree(nach("weg")).size(), 4u);  // two subfolders with their files
}

TEST_F(DeleteTest, LeftoversOfACrashedCopyGoWithTheirFolder) {
    file(nach("weg/.~tandrel-0123456789abcdef.tmp"), "halb");
    run(deleting(3, bak()));
    // Even under policy 3 a leftover temporary file is deleted and not moved: the backup folder is
    // not so much as created.
    EXPECT_FALSE(fileExists(nach("weg")));
    EXPECT_FALSE(fileExists(bak()));
}

}  // namespace
}  // namespace tandrel
