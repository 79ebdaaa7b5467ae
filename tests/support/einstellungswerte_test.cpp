/*
 * Tests storing and loading the settings dialog's values in Main.sda, and what is left behind when
 * storing fails. Refusals caused by permissions run through saveAsNobodyRefused, since root could
 * write in spite of the mode bits; the other tests call the functions directly. The last test
 * loads one file through both loadEinstellungen and readMainSettings and compares the results.
 */
#include "support/einstellungswerte.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/quietdialogs.h"
#include "support/settings.h"
#include "tests/fakes/fakeclock.h"
#include "tests/fakes/replacewatch.h"
#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

using test::fileExists;
using test::readFile;
using test::TempDir;
using test::writeFile;

// What the dialog's OK does: the keys, then the backup folder.
IniResult ok(const std::string& folder, const EinstellungenWerte& w, LogWriter& log) {
    // Stops at the first refusal, so no backup folder is prepared when the keys could not be
    // saved. A refused backup folder, on the other hand, can leave the new keys in the file.
    if (IniResult r = saveEinstellungen(folder, w); !r) return r;
    return prepareBackupFolder(w, log);
}

// Saves the defaults with policy 3 as the unprivileged user; 0 when the save was refused
// naming expected.
int saveAsNobodyRefused(const std::string& folder, const std::string& expected) {
    // The lambda reports by number: 1 when the save went through, 2 when the refusal does not
    // contain expected.
    return test::runAsNobody([&] {
        test::FakeClock clock;
        QuietDialogs dialogs;
        LogWriter log(clock, dialogs, "Internetversion");
        EinstellungenWerte w;
        loadEinstellungen(folder, "Internetversion", w);
        w.Loeschen = 3;
        const IniResult r = ok(folder, w, log);
        if (r) return 1;
        if (r.message.find(expected) == std::string::npos) return 2;
        return 0;
    });
}

TEST(SaveEinstellungen, AReadOnlyProgramFolderRefusesAndNothingIsWritten) {
    TempDir dir;
    std::filesystem::create_directory(dir / "ro");
    writeFile(dir / "ro/Main.sda", "[Data]\nAnzSync=2\n");
    // The file is writable for everybody, so the refusal has to come from the folder. The folder's
    // mode is set last because the file must be created in it first.
    chmod((dir / "ro/Main.sda").c_str(), 0666);
    chmod((dir / "ro").c_str(), 0555);
    EXPECT_EQ(saveAsNobodyRefused(dir / "ro/", dir / "ro/Main.sda"), 0);
    EXPECT_EQ(readFile(dir / "ro/Main.sda"), "[Data]\nAnzSync=2\n");
    EXPECT_FALSE(fileExists(dir / "ro/Loesch"));
}

TEST(SaveEinstellungen, AReadOnlySettingsFileRefusesAndStaysAsItWas) {
    TempDir dir;
    writeFile(dir / "Main.sda", "[Data]\nAnzSync=2\n");
    test::giveToNobody(dir.path());
    // The user may write in the folder and could swap the file by renaming, whatever the file's
    // mode. The refusal thus has to come from the file's own missing write permission.
    chmod((dir / "Main.sda").c_str(), 0444);
    EXPECT_EQ(saveAsNobodyRefused(dir.path(), dir / "Main.sda"), 0);
    EXPECT_EQ(readFile(dir / "Main.sda"), "[Data]\nAnzSync=2\n");
    EXPECT_FALSE(fileExists(dir / "Loesch"));
}

TEST(SaveEinstellungen, ABackupFolderThatCannotBeCreatedIsNamed) {
    TempDir dir;
    test::giveToNobody(dir.path());
    // Created after dir was handed over, so gesperrt stays with the user running the tests, and
    // mode 0555 stops the unprivileged user from creating Loesch in it.
    std::filesystem::create_directory(dir / "gesperrt");
    chmod((dir / "gesperrt").c_str(), 0555);
    writeFile(dir / "Main.sda", "[Data]\nLoeschenWohin=" + dir / "gesperrt/Loesch" + "\n");
    test::giveToNobody(dir / "Main.sda");
    EXPECT_EQ(saveAsNobodyRefused(dir.path(), dir / "gesperrt/Loesch/"), 0);
    EXPECT_FALSE(fileExists(dir / "gesperrt/Loesch"));
    // The keys before the backup folder were written.
    EXPECT_NE(readFile(dir / "Main.sda").find("Loeschen=3"), std::string::npos);
}

TEST(SaveEinstellungen, AnEmptyOrRelativeBackupFolderIsRefused) {
    TempDir dir;
    test::FakeClock clock;
    QuietDialogs dialogs;
    LogWriter log(clock, dialogs, "Internetversion");
    for (const char* folder : {"", "Loesch", "./Loesch"}) {
        EinstellungenWerte w;
        w.Loeschen = 3;
        w.SLVerz = folder;
        const IniResult r = ok(dir.path(), w, log);
        EXPECT_FALSE(r) << folder;
        EXPECT_NE(r.message.find(std::string("\"") + folder + "\""), std::string::npos) << folder;
        EXPECT_FALSE(fileExists("/Sync.dat"));
        EXPECT_FALSE(fileExists(std::string(folder) + "/Sync.dat")) << folder;
    }
}

TEST(SaveEinstellungen, EveryKeyInOneReplace) {
    TempDir dir;
    writeFile(dir / "Main.sda", "[Start]\nAnzahl=1\nVorgang 1 Datei=/a.kvd\n");
    // Set up after the first writeFile so that only the save is counted. One replace means a
    // reader sees the old keys or the new ones, not a mixture.
    test::ReplaceWatch watch(dir / "Main.sda");
    EinstellungenWerte w;
    w.AnzahlSyncWert = 4;
    w.WNein = true;
    w.Meldungen = false;
    ASSERT_TRUE(saveEinstellungen(dir.path(), w));
    EXPECT_EQ(watch.replaces(), 1);
    EinstellungenWerte back;
    loadEinstellungen(dir.path(), "Internetversion", back);
    EXPECT_TRUE(back == w);
    EXPECT_NE(readFile(dir / "Main.sda").find("Vorgang 1 Datei=/a.kvd"), std::string::npos);
}

// The dialog shows what the runs act on, however far a hand-edited value strays.
TEST(LoadEinstellungen, TheDialogAndTheRunsReadTheSameValues) {
    TempDir dir;
    const char* const files[] = {
        "",
        "[Data]\nAnzSync=6\nLoeschen=0\nWarnungen=1\n[Hauptprogramm]\nBootZeit=2\nHaltezeit=0\n",
        "[Data]\nAnzSync=-1\nLoeschen=9\nFehler=7\n[Hauptprogramm]\nBootZeit=61\nHaltezeit=50000\n",
        "[Data]\nAnzSync=x\nLoeschen=\nWarnungen=nein\n[Hauptprogramm]\nWartezeit=99\nWartezeitE="
        "9\n",
        "[Hauptprogramm]\nMeldungen=0\n",
    };
    for (const char* text : files) {
        writeFile(dir / "Main.sda", text);
        MainSettings file;
        ASSERT_TRUE(readMainSettings(dir.path(), file));
        const RunSettings& run = file.Run;
        EinstellungenWerte w;
        loadEinstellungen(dir.path(), "Internetversion", w);
        // The two readers are compared with each other, not with fixed numbers, so limits and
        // defaults may change as long as they change in both.
        EXPECT_EQ(w.AnzahlSyncWert, run.AnzahlSyncWert) << text;
        EXPECT_EQ(w.Loeschen, run.LoeschArt) << text;
        EXPECT_EQ(w.WNein, !run.WarnungZeigen) << text;
        EXPECT_EQ(w.FNein, !run.FehlerZeigen) << text;
        EXPECT_EQ(w.ZeitBoot, run.ZeitBootWert) << text;
        EXPECT_EQ(haltezeitMilliseconds(w.ZeitShut), run.Haltezeit) << text;
        EXPECT_EQ(w.SLVerz, run.LoeschVerz) << text;
        EXPECT_EQ(w.Meldungen, run.MeldungenAn) << text;
        // Units per day, as WarteZeit is in days: 90 minutes is 90 / 1440 = 0.0625 and 36 hours is
        // 36 / 24 = 1.5. EinheitWarte indexes this array, so the loader must have brought
        // WartezeitE=9 into 0 to 2 by then.
        const double perDay[] = {1440, 24, 1};
        EXPECT_DOUBLE_EQ(w.ZeitWarte / perDay[w.EinheitWarte], run.WarteZeit) << text;
    }
}

}  // namespace
}  // namespace tandrel
