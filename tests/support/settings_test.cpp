#include "support/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>

#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(ProgramFolder, TandrelHomeWinsAndGetsItsSlash) {
    TempDir dir;
    EXPECT_EQ(programFolder(), dir.path());
    setenv("TANDREL_HOME", "/irgendwo/da", 1);
    EXPECT_EQ(programFolder(), "/irgendwo/da/");
    unsetenv("TANDREL_HOME");
    const std::string own = programFolder();
    EXPECT_EQ(own.front(), '/');
    EXPECT_EQ(own.back(), '/');
    EXPECT_EQ(settingsPath("/p/"), "/p/Main.sda");
    EXPECT_EQ(settingsPath("/p"), "/p/Main.sda");
}

TEST(IniLesen, MissingFileGivesTheDefaults) {
    TempDir dir;
    RunSettings s;
    s.SyncDir = dir.path();
    IniLesen(dir.path(), s);
    EXPECT_FALSE(s.WarnungZeigen);
    EXPECT_FALSE(s.FehlerZeigen);
    EXPECT_EQ(s.SyncDir, dir.path());
    EXPECT_EQ(s.LoeschArt, 1);
    EXPECT_EQ(s.LoeschVerz, dir / "Loesch");
    EXPECT_EQ(s.AnzahlSyncWert, 1);
    EXPECT_TRUE(s.BootOK && s.TimeOK && s.IdleOK && s.ShutdownOK && s.HintAn);
    EXPECT_EQ(s.ZeitBootWert, 5);
    EXPECT_EQ(s.ZeitLeerlaufWert, 5);
    EXPECT_EQ(s.Haltezeit, 1);
    EXPECT_EQ(s.WarteZeit, 0.0);
}

TEST(IniLesen, ReadsEveryKey) {
    TempDir dir;
    writeFile(dir / "Main.sda",
              "[Allgemein]\nHint=0\n[Data]\nWarnungen=1\nFehler=1\nSyncDirData=1\n"
              "SyncDir=/home/u/Jobs\nLoeschen=3\nLoeschenWohin=/bak\nAnzSync=5\n"
              "[Hauptprogramm]\nBoot=0\nZeit=0\nIdle=0\nShut=0\nBootZeit=30\nIdleZeit=7\n"
              "Haltezeit=2001\nWartezeit=3\nWartezeitE=1\n");
    RunSettings s;
    IniLesen(dir.path(), s);
    EXPECT_TRUE(s.WarnungZeigen);
    EXPECT_TRUE(s.FehlerZeigen);
    EXPECT_EQ(s.SyncDir, "/home/u/Jobs");
    EXPECT_EQ(s.LoeschArt, 3);
    EXPECT_EQ(s.LoeschVerz, "/bak");
    EXPECT_EQ(s.AnzahlSyncWert, 5);
    EXPECT_FALSE(s.BootOK || s.TimeOK || s.IdleOK || s.ShutdownOK || s.HintAn);
    EXPECT_EQ(s.ZeitBootWert, 30);
    EXPECT_EQ(s.ZeitLeerlaufWert, 7);
    EXPECT_EQ(s.Haltezeit, 2001);
    EXPECT_DOUBLE_EQ(s.WarteZeit, 3.0 / 24);
}

TEST(IniLesen, AFileThatCannotBeReadChangesNothingAndSaysWhy) {
    TempDir dir;
    RunSettings s;
    s.LoeschArt = 3;
    s.AnzahlSyncWert = 2;
    // UTF-16 as an editor may save it: "[Data]" and "Loeschen=2".
    std::string text = "\xFF\xFE";
    for (char c : std::string("[Data]\r\nLoeschen=2\r\n")) text += std::string{c, '\0'};
    writeFile(dir / "Main.sda", text);
    IniResult r = IniLesen(dir.path(), s);
    EXPECT_FALSE(r);
    EXPECT_NE(r.message.find(dir / "Main.sda"), std::string::npos);
    EXPECT_NE(r.message.find("UTF-16"), std::string::npos);
    EXPECT_EQ(s.LoeschArt, 3);
    EXPECT_EQ(s.AnzahlSyncWert, 2);
    // The same file in UTF-8 with a byte-order mark is read.
    writeFile(dir / "Main.sda", "\xEF\xBB\xBF[Data]\r\nLoeschen=2\r\n");
    r = IniLesen(dir.path(), s);
    EXPECT_TRUE(r) << r.message;
    EXPECT_EQ(s.LoeschArt, 2);
    EXPECT_EQ(s.AnzahlSyncWert, 1);
}

TEST(IniLesen, SyncDirOnlyWithAStoredChoice) {
    TempDir dir;
    const struct {
        const char* data;
        const char* expected;
    } cases[] = {
        {"SyncDirData=0\nSyncDir=/x\n", "/alt"},
        {"SyncDirData=2\nSyncDir=/x\n", "/x"},
        {"SyncDirData=1\n", "/alt"},  // the key's default is the current folder
    };
    for (const auto& c : cases) {
        writeFile(dir / "Main.sda", std::string("[Data]\n") + c.data);
        RunSettings s;
        s.SyncDir = "/alt";
        IniLesen(dir.path(), s);
        EXPECT_EQ(s.SyncDir, c.expected) << c.data;
    }
}

TEST(IniLesen, WaitingTimeUnits) {
    TempDir dir;
    const struct {
        const char* unit;
        double expected;
    } cases[] = {
        {"0", 30.0 / 1440}, {"1", 30.0 / 24}, {"2", 30.0},
        {"3", 0.25},        {"-1", 0.25},     {"x", 30.0 / 1440},
    };
    for (const auto& c : cases) {
        writeFile(dir / "Main.sda",
                  std::string("[Hauptprogramm]\nWartezeit=30\nWartezeitE=") + c.unit + "\n");
        RunSettings s;
        s.WarteZeit = 0.25;  // the previous value
        IniLesen(dir.path(), s);
        EXPECT_DOUBLE_EQ(s.WarteZeit, c.expected) << c.unit;
    }
}

TEST(IniLesen, OutOfRangeValuesAreKeptForTheirUsersToJudge) {
    TempDir dir;
    writeFile(dir / "Main.sda", "[Data]\nAnzSync=0\nLoeschen=300\n[Hauptprogramm]\nBootZeit=-5\n");
    RunSettings s;
    IniLesen(dir.path(), s);
    EXPECT_EQ(s.AnzahlSyncWert, 0);
    EXPECT_EQ(s.LoeschArt, static_cast<int8_t>(300));
    EXPECT_EQ(s.ZeitBootWert, -5);
}

TEST(WindowGeometry, FormExeOnlyAndPositionOnlyWithPosS) {
    TempDir dir;
    EXPECT_EQ(readWindowGeometry(dir.path()).Hoehe, 400);
    EXPECT_EQ(readWindowGeometry(dir.path()).Breite, 427);
    writeFile(dir / "Main.sda", "[Form]\nPosS=1\n[FormExe]\nPosX=10\nPosY=20\nHoehe=300\n");
    WindowGeometry g = readWindowGeometry(dir.path());
    EXPECT_EQ(g.PosS, 0);
    EXPECT_EQ(g.PosX, 0);
    EXPECT_EQ(g.Hoehe, 300);
    writeFile(dir / "Main.sda", "[FormExe]\nPosS=1\nPosX=10\nPosY=20\n");
    g = readWindowGeometry(dir.path());
    EXPECT_EQ(g.PosX, 10);
    EXPECT_EQ(g.PosY, 20);
}

TEST(Haltezeit, DialogConversion) {
    const struct { int32_t stored, seconds; } cases[] = {{1, 0}, {2001, 2}, {1000, 1}, {10001, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(haltezeitSeconds(c.stored), c.seconds);
        EXPECT_EQ(haltezeitMilliseconds(haltezeitSeconds(c.stored)) == c.stored,
                  c.stored % 1000 == 1);
    }
    EXPECT_EQ(haltezeitMilliseconds(0), 1);
    EXPECT_EQ(haltezeitMilliseconds(2), 2001);
    // Values the dialog never offers neither overflow nor give an interval below 1 ms.
    EXPECT_EQ(haltezeitMilliseconds(2147483), 2147483001);
    EXPECT_EQ(haltezeitMilliseconds(2147484), INT32_MAX);
    EXPECT_EQ(haltezeitMilliseconds(INT32_MAX), INT32_MAX);
    EXPECT_EQ(haltezeitMilliseconds(-5), 1);
}

TEST(StartFiles, ReadInOrderWithGapsDuplicatesAndHugeCounts) {
    TempDir dir;
    const struct {
        const char* section;
        std::vector<std::string> expected;
    } cases[] = {
        {"Anzahl=3\nVorgang 3 Datei=/c\nVorgang 1 Datei=/a\nVorgang 2 Datei=/b\n",
         {"/a", "/b", "/c"}},
        {"Anzahl=4\nVorgang 1 Datei=/a\nVorgang 3 Datei=/c\n", {"/a", "/c"}},
        {"Anzahl=2\nVorgang 1 Datei=/a\nVorgang 2 Datei=/b\nVorgang 3 Datei=/c\n", {"/a", "/b"}},
        {"Anzahl=2147483647\nVorgang 1 Datei=/a\nvorgang 2 datei=/b\n", {"/a", "/b"}},
        {"Anzahl=2\nVorgang 1 Datei=/a\nVorgang 1 Datei=/x\nVorgang 2 Datei=\n", {"/a", ""}},
        {"Anzahl=-1\nVorgang 1 Datei=/a\n", {}},
        {"Anzahl=2\nVorgang 01 Datei=/x\nVorgang  2 Datei=/y\nVorgang 2 Datei=/b\n", {"/b"}},
        {"Vorgang 1 Datei=/a\n", {}},
    };
    for (const auto& c : cases) {
        writeFile(dir / "Main.sda", std::string("[Start]\n") + c.section);
        EXPECT_EQ(readStartFiles(dir.path()), c.expected) << c.section;
    }
}

TEST(StartFiles, WriteReplacesTheSection) {
    TempDir dir;
    writeFile(dir / "Main.sda", "[Start]\nAnzahl=5\nVorgang 5 Datei=/alt\n[Data]\nAnzSync=2\n");
    ASSERT_TRUE(writeStartFiles(dir.path(), {"/a b/x.kvd", "/a b/x.kvd"}));
    EXPECT_EQ(readFile(dir / "Main.sda"),
              "[Data]\r\nAnzSync=2\r\n[Start]\r\nAnzahl=2\r\nVorgang 1 Datei=/a b/x.kvd\r\n"
              "Vorgang 2 Datei=/a b/x.kvd\r\n");
    ASSERT_TRUE(writeStartFiles(dir.path(), {}));
    EXPECT_TRUE(readStartFiles(dir.path()).empty());
    EXPECT_NE(readFile(dir / "Main.sda").find("[Start]\r\nAnzahl=0\r\n"), std::string::npos);
}

TEST(StartFiles, RefusedWriteNamesTheFileAndStops) {
    TempDir dir;
    writeFile(dir / "Main.sda", "[Start]\nAnzahl=1\nVorgang 1 Datei=/a\n");
    chmod((dir / "Main.sda").c_str(), 0444);
    const IniResult r = writeStartFiles(dir.path(), {"/b"});
    EXPECT_FALSE(r);
    EXPECT_NE(r.message.find(dir / "Main.sda"), std::string::npos);
    EXPECT_EQ(readFile(dir / "Main.sda"), "[Start]\nAnzahl=1\nVorgang 1 Datei=/a\n");
}

TEST(ProgramEnd, WritesGeometryAndSyncDirWhenChosen) {
    TempDir dir;
    WindowGeometry g;
    g.Hoehe = 500;
    g.Breite = 600;
    g.PosX = 7;
    g.PosY = 8;
    ASSERT_TRUE(writeProgramEnd(dir.path(), g, "/zuletzt"));
    EXPECT_EQ(
        readFile(dir / "Main.sda"),
        "[Allgemein]\r\nVersion=1\r\n[FormExe]\r\nHoehe=500\r\nBreite=600\r\nPosY=8\r\nPosX=7\r\n");
    writeFile(dir / "Main.sda", "[Data]\nSyncDirData=2\n");
    ASSERT_TRUE(writeProgramEnd(dir.path(), g, "/zuletzt"));
    EXPECT_NE(readFile(dir / "Main.sda").find("SyncDir=/zuletzt\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tandrel
