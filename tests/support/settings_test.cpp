/*
 * Checks how the settings in Main.sda are read, held to their ranges and written back. The reading
 * tests put a literal text into a temporary folder, mostly through readFrom(), which writes the
 * file and hands over to readBack(), and compare the struct that comes out. The writing tests
 * compare the bytes left in the file and count with ReplaceWatch how often it was replaced. Cases
 * of a table can share one folder, because the text of a case takes the place of the one before.
 */
#include "support/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <functional>

#include "tests/fakes/replacewatch.h"
#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

using test::readFile;
using test::ReplaceWatch;
using test::TempDir;
using test::writeFile;

TEST(SettingsPath, NamesMainSdaInTheFolder) {
    EXPECT_EQ(settingsPath("/p/"), "/p/Main.sda");
    EXPECT_EQ(settingsPath("/p"), "/p/Main.sda");
}

// Starts from a fresh MainSettings, so nothing of an earlier read can show through. It uses
// EXPECT_TRUE because the ASSERT macros do not compile in a function that returns a value; after a
// failed read the test goes on with what s holds.
MainSettings readBack(const TempDir& dir) {
    MainSettings s;
    const IniResult r = readMainSettings(dir.path(), s);
    EXPECT_TRUE(r) << r.message;
    return s;
}

MainSettings readFrom(const TempDir& dir, const std::string& text) {
    writeFile(dir / "Main.sda", text);
    return readBack(dir);
}

// A missing file is no error: the reader reports success and fills in the defaults.
TEST(MainSettings, MissingFileGivesTheDefaults) {
    TempDir dir;
    MainSettings s;
    ASSERT_TRUE(readMainSettings(dir.path(), s));
    EXPECT_TRUE(s.Run.WarnungZeigen);
    EXPECT_TRUE(s.Run.FehlerZeigen);
    EXPECT_EQ(s.Run.LoeschArt, 1);
    EXPECT_EQ(s.Run.LoeschVerz, dir / "Loesch");
    EXPECT_EQ(s.Run.AnzahlSyncWert, 1);
    EXPECT_TRUE(s.Run.BootOK && s.Run.TimeOK && s.Run.ShutdownOK && s.Run.HintAn);
    EXPECT_EQ(s.Run.ZeitBootWert, 5);
    EXPECT_EQ(s.Run.Haltezeit, 1);
    EXPECT_EQ(s.Run.WarteZeit, 0.0);
    EXPECT_FALSE(s.Log.LDat.has_value());
    EXPECT_EQ(s.Log.LLev, 0);
    EXPECT_TRUE(s.Log.LWarn);
    EXPECT_FALSE(s.SyncDir.has_value());
    EXPECT_TRUE(s.Idle && s.SofortSync);
    EXPECT_EQ(s.IdleZeit, 5);
    EXPECT_TRUE(s.StartFiles.empty());
}

TEST(MainSettings, ReadsEveryKey) {
    TempDir dir;
    // The values compared both here and in the test above differ from their defaults, so a key
    // that is not read at all shows up.
    const MainSettings s = readFrom(
        dir,
        "[Allgemein]\nHint=0\nLDat=/var/t.log\nLLev=4\nLWarn=0\nLArt=2\nLAnz=3\nMaxP=12\n"
        "[Form]\nPosS=1\n[Data]\nWarnungen=1\nFehler=1\nSyncDirData=1\nSyncDir=/home/u/Jobs\n"
        "SofortSync=0\nLoeschen=3\nLoeschenWohin=/bak\nAnzSync=5\n"
        "[Hauptprogramm]\nBoot=0\nZeit=0\nIdle=0\nShut=0\nBootZeit=30\nIdleZeit=7\n"
        "Haltezeit=2001\nWartezeit=3\nWartezeitE=1\n[Start]\nAnzahl=1\nVorgang 1 Datei=/a.kvd\n");
    // The flags are turned round: the file stores 1 for warnings or errors that are not to be
    // shown.
    EXPECT_FALSE(s.Run.WarnungZeigen);
    EXPECT_FALSE(s.Run.FehlerZeigen);
    EXPECT_EQ(s.Run.LoeschArt, 3);
    EXPECT_EQ(s.Run.LoeschVerz, "/bak");
    EXPECT_EQ(s.Run.AnzahlSyncWert, 5);
    EXPECT_FALSE(s.Run.BootOK || s.Run.TimeOK || s.Run.ShutdownOK || s.Run.HintAn);
    EXPECT_EQ(s.Run.ZeitBootWert, 30);
    EXPECT_EQ(s.Run.Haltezeit, 2001);
    // The waiting time is held in days. Wartezeit=3 with WartezeitE=1, which counts hours, gives 3
    // / 24 = 0.125; the two stored numbers are kept beside it unconverted.
    EXPECT_DOUBLE_EQ(s.Run.WarteZeit, 3.0 / 24);
    EXPECT_EQ(s.Log.LDat, "/var/t.log");
    EXPECT_EQ(s.Log.LLev, 4);
    EXPECT_FALSE(s.Log.LWarn);
    EXPECT_EQ(s.Log.LArt, 2);
    EXPECT_EQ(s.Log.LAnz, 3);
    EXPECT_EQ(s.Log.MaxP, 12);
    EXPECT_EQ(s.PosS, 1);
    EXPECT_EQ(s.SyncDirData, 1);
    EXPECT_EQ(s.SyncDir, "/home/u/Jobs");
    EXPECT_FALSE(s.SofortSync || s.Idle);
    EXPECT_EQ(s.IdleZeit, 7);
    EXPECT_EQ(s.Wartezeit, 3);
    EXPECT_EQ(s.WartezeitE, 1);
    EXPECT_EQ(s.StartFiles, std::vector<std::string>{"/a.kvd"});
}

TEST(MainSettings, AFileThatCannotBeReadGivesTheDefaultsAndSaysWhy) {
    TempDir dir;
    // UTF-16 as an editor may save it: "[Data]" and "Loeschen=2".
    std::string text = "\xFF\xFE";
    // A zero byte after each ASCII character makes little-endian UTF-16, as the mark FF FE
    // announces. std::string{c, '\0'} is a list of two characters, so the zero byte is kept.
    for (char c : std::string("[Data]\r\nLoeschen=2\r\n")) text += std::string{c, '\0'};
    writeFile(dir / "Main.sda", text);
    MainSettings s;
    IniResult r = readMainSettings(dir.path(), s);
    EXPECT_FALSE(r);
    EXPECT_NE(r.message.find(dir / "Main.sda"), std::string::npos);
    EXPECT_NE(r.message.find("UTF-16"), std::string::npos);
    EXPECT_EQ(s.Run.LoeschArt, 1);
    // The same file in UTF-8 with a byte-order mark is read.
    writeFile(dir / "Main.sda", "\xEF\xBB\xBF[Data]\r\nLoeschen=2\r\n");
    r = readMainSettings(dir.path(), s);
    EXPECT_TRUE(r) << r.message;
    EXPECT_EQ(s.Run.LoeschArt, 2);
}

// An optional that holds an empty text equals "", one that holds nothing does not. Two quotes
// around nothing count as an empty text too.
TEST(MainSettings, AnEmptyTextIsStoredNotMissing) {
    TempDir dir;
    const MainSettings s = readFrom(dir, "[Allgemein]\nLDat=\n[Data]\nSyncDir=\"\"\n");
    EXPECT_EQ(s.Log.LDat, "");
    EXPECT_EQ(s.SyncDir, "");
}

// The results are in days: 30 minutes are 30 / 1440, 30 hours are 30 / 24 = 1.25, and unit 2 takes
// the number as it is.
TEST(MainSettings, WaitingTimeUnits) {
    TempDir dir;
    const struct {
        const char* unit;
        double expected;
    } cases[] = {
        {"0", 30.0 / 1440},
        {"1", 30.0 / 24},
        {"2", 30.0},
        // An unknown unit is the shortest, not days: a pair is never held back for a month.
        {"3", 30.0 / 1440},
        {"-1", 30.0 / 1440},
        {"x", 30.0 / 1440},
    };
    for (const auto& c : cases) {
        const MainSettings s = readFrom(
            dir, std::string("[Hauptprogramm]\nWartezeit=30\nWartezeitE=") + c.unit + "\n");
        EXPECT_DOUBLE_EQ(s.Run.WarteZeit, c.expected) << c.unit;
    }
}

// Every reader gets a number held to its key's range: below it the lowest value, above it the
// highest, except where that would act harder than such a value ever did (deletion policy,
// rotation mode, waiting unit), and for a text that is no number the key's default.
TEST(MainSettings, ValuesOutsideTheirRangeReadAsTheNearestOneOrTheSafeOne) {
    TempDir dir;
    // The lambda of a row picks the field to compare. AnzSync has the range 1 to 5 and the default
    // 1: $FFFF is hexadecimal 65535 and comes down to 5, -300 comes up to 1, and a word takes the
    // default. Loeschen shows the exception: 300 gives 2, where the nearest value would be 3,
    // while a word still gives its default 1.
    const struct {
        const char* text;
        std::function<int32_t(const MainSettings&)> value;
        int32_t expected;
    } cases[] = {
        {"[Data]\nAnzSync=6\n", [](auto& s) { return s.Run.AnzahlSyncWert; }, 5},
        {"[Data]\nAnzSync=0\n", [](auto& s) { return s.Run.AnzahlSyncWert; }, 1},
        {"[Data]\nAnzSync=-300\n", [](auto& s) { return s.Run.AnzahlSyncWert; }, 1},
        {"[Data]\nAnzSync=fünf\n", [](auto& s) { return s.Run.AnzahlSyncWert; }, 1},
        {"[Data]\nAnzSync=$FFFF\n", [](auto& s) { return s.Run.AnzahlSyncWert; }, 5},
        // An unknown deletion policy deletes nothing.
        {"[Data]\nLoeschen=0\n", [](auto& s) { return s.Run.LoeschArt; }, 2},
        {"[Data]\nLoeschen=300\n", [](auto& s) { return s.Run.LoeschArt; }, 2},
        {"[Data]\nLoeschen=nie\n", [](auto& s) { return s.Run.LoeschArt; }, 1},
        {"[Hauptprogramm]\nBootZeit=-5\n", [](auto& s) { return s.Run.ZeitBootWert; }, 5},
        {"[Hauptprogramm]\nBootZeit=999\n", [](auto& s) { return s.Run.ZeitBootWert; }, 60},
        {"[Hauptprogramm]\nHaltezeit=0\n", [](auto& s) { return s.Run.Haltezeit; }, 1},
        {"[Hauptprogramm]\nHaltezeit=99999\n", [](auto& s) { return s.Run.Haltezeit; }, 10001},
        {"[Hauptprogramm]\nWartezeit=99\n", [](auto& s) { return s.Wartezeit; }, 60},
        {"[Hauptprogramm]\nIdleZeit=1\n", [](auto& s) { return s.IdleZeit; }, 2},
        {"[Allgemein]\nLLev=12\n", [](auto& s) { return s.Log.LLev; }, 9},
        {"[Allgemein]\nLArt=-1\n", [](auto& s) { return s.Log.LArt; }, 0},
        {"[Allgemein]\nLArt=9\n", [](auto& s) { return s.Log.LArt; }, 0},  // no rotation
        {"[Allgemein]\nLAnz=40\n", [](auto& s) { return s.Log.LAnz; }, 40},
        {"[Allgemein]\nLAnz=3x\n", [](auto& s) { return s.Log.LAnz; }, 0},
        {"[Data]\nSyncDirData=7\n", [](auto& s) { return s.SyncDirData; }, 2},
        {"[Form]\nPosS=-1\n", [](auto& s) { return s.PosS; }, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value(readFrom(dir, c.text)), c.expected) << c.text;
}

// The saved position counts just when PosS=1 stands in [FormExe] itself. In the first file it
// belongs to [Form], so PosX=10 is ignored and 0 comes back, while Hoehe=300 is read regardless of
// it.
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
    // Stored are the seconds in milliseconds plus one, so 0 seconds gives 1 and not 0. The way
    // back divides by 1000 and drops the rest: 2001 gives 2.
    const struct { int32_t stored, seconds; } cases[] = {{1, 0}, {2001, 2}, {1000, 1}, {10001, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(haltezeitSeconds(c.stored), c.seconds);
        // There and back gives the stored value again just where 1 is left over. 1000 becomes 1
        // second and returns as 1001, so both sides are false.
        EXPECT_EQ(haltezeitMilliseconds(haltezeitSeconds(c.stored)) == c.stored,
                  c.stored % 1000 == 1);
    }
    EXPECT_EQ(haltezeitMilliseconds(0), 1);
    EXPECT_EQ(haltezeitMilliseconds(2), 2001);
    // Values the dialog never offers neither overflow nor give an interval below 1 ms.
    EXPECT_EQ(haltezeitMilliseconds(2147483), 2147483001);
    // 2147484 * 1000 + 1 is 2147484001, above INT32_MAX = 2147483647, so the result is held there;
    // one second less still fits.
    EXPECT_EQ(haltezeitMilliseconds(2147484), INT32_MAX);
    EXPECT_EQ(haltezeitMilliseconds(INT32_MAX), INT32_MAX);
    EXPECT_EQ(haltezeitMilliseconds(-5), 1);
}

// Anzahl is the highest entry number that counts, and the result is ordered by number, not by
// place in the file. Gaps are passed over, of two entries with one number the first is taken, and
// an empty path stays in the list. A count of 2147483647 must not turn into that many lookups.
// Names match without regard to case, but the number has to be spelt exactly: 01 or a doubled
// blank is not accepted.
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
        EXPECT_EQ(readFrom(dir, std::string("[Start]\n") + c.section).StartFiles, c.expected)
            << c.section;
    }
}

TEST(StartFiles, WriteReplacesTheSectionInOneReplace) {
    TempDir dir;
    writeFile(dir / "Main.sda", "[Start]\nAnzahl=5\nVorgang 5 Datei=/alt\n[Data]\nAnzSync=2\n");
    ReplaceWatch watch(dir / "Main.sda");
    ASSERT_TRUE(writeStartFiles(dir.path(), {"/a b/x.kvd", "/a b/x.kvd"}));
    EXPECT_EQ(watch.replaces(), 1);
    // Entry 5 of the old list is gone with its section, which now stands at the end. The LF of the
    // other section has become CRLF, and a path given twice is stored twice.
    EXPECT_EQ(readFile(dir / "Main.sda"),
              "[Data]\r\nAnzSync=2\r\n[Start]\r\nAnzahl=2\r\nVorgang 1 Datei=/a b/x.kvd\r\n"
              "Vorgang 2 Datei=/a b/x.kvd\r\n");
    ASSERT_TRUE(writeStartFiles(dir.path(), {}));
    EXPECT_TRUE(readBack(dir).StartFiles.empty());
    EXPECT_NE(readFile(dir / "Main.sda").find("[Start]\r\nAnzahl=0\r\n"), std::string::npos);
}

TEST(StartFiles, RefusedWriteNamesTheFileAndChangesNothing) {
    TempDir dir;
    writeFile(dir / "Main.sda", "[Start]\nAnzahl=1\nVorgang 1 Datei=/a\n");
    chmod((dir / "Main.sda").c_str(), 0444);
    // The file is read-only from here on, so the write has to fail and leave the old bytes, LF
    // line ends included.
    const IniResult r = writeStartFiles(dir.path(), {"/b"});
    EXPECT_FALSE(r);
    EXPECT_NE(r.message.find(dir / "Main.sda"), std::string::npos);
    EXPECT_EQ(readFile(dir / "Main.sda"), "[Start]\nAnzahl=1\nVorgang 1 Datei=/a\n");
}

TEST(ProgramEnd, WritesGeometryAndSyncDirWhenChosenInOneReplace) {
    TempDir dir;
    WindowGeometry g;
    g.Hoehe = 500;
    g.Breite = 600;
    g.PosX = 7;
    g.PosY = 8;
    ReplaceWatch watch(dir / "Main.sda");
    ASSERT_TRUE(writeProgramEnd(dir.path(), g, "/zuletzt"));
    EXPECT_EQ(watch.replaces(), 1);
    // SyncDirData is missing, so the last folder is not stored. PosS is not written with the
    // geometry either.
    EXPECT_EQ(
        readFile(dir / "Main.sda"),
        "[Allgemein]\r\nVersion=1\r\n[FormExe]\r\nHoehe=500\r\nBreite=600\r\nPosY=8\r\nPosX=7\r\n");
    // SyncDirData=2 asks for the last folder to be remembered, so this time SyncDir is written.
    writeFile(dir / "Main.sda", "[Data]\nSyncDirData=2\n");
    ASSERT_TRUE(writeProgramEnd(dir.path(), g, "/zuletzt"));
    EXPECT_EQ(watch.replaces(), 2);
    EXPECT_NE(readFile(dir / "Main.sda").find("SyncDir=/zuletzt\r\n"), std::string::npos);
    // A refused write changes nothing.
    chmod((dir / "Main.sda").c_str(), 0444);
    const std::string before = readFile(dir / "Main.sda");
    // The new height makes sure that a write that went through would change the file.
    g.Hoehe = 1;
    EXPECT_FALSE(writeProgramEnd(dir.path(), g, "/anders"));
    EXPECT_EQ(readFile(dir / "Main.sda"), before);
}

}  // namespace
}  // namespace tandrel
