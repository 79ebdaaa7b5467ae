/*
 * Checks JobDocument, the editor's picture of a job file, by opening, changing and saving files in
 * a temporary folder. What was saved is judged by its bytes, key by key through IniFile, or by
 * what the program's own loader makes of it, which loaded() turns into comparable lines. Further
 * tests feed it damaged files, a file saved by a second editor, and one into which a run of the
 * core has written its record. There the document is opened before the outside change, since
 * changedOnDisk compares with what it last read or saved.
 */
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/jobdocument.h"
#include "tests/fakes/corefixture.h"

namespace tandrel {
namespace {

using namespace test;
using ::testing::HasSubstr;

// Input must hold bare line feeds; a carriage return already there would be doubled.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// What the loader made of a job file, one line per pair and time point.
std::vector<std::string> loaded(const TVorgangsliste& file) {
    std::vector<std::string> lines;
    // AStart, AEnde and AIdle stand together without bars, so a pair with none of them set shows
    // "000"; Letzte is printed with six decimals, "0.000000" for a pair that has not run.
    for (const TVergleichThread& p : file.Paare) {
        lines.push_back(p.VonDir + "|" + p.NachDir + "|" + std::to_string(p.UV) + "|" +
                        std::to_string(p.Art) + "|" + std::to_string(p.Doppelt) + "|" +
                        std::to_string(p.AStart) + std::to_string(p.AEnde) +
                        std::to_string(p.AIdle) + "|" + std::to_string(p.Anzahl) + "|" +
                        std::to_string(p.AnzHer) + "|" + std::to_string(p.Letzte));
        // Indented under its pair and without padding: the first time point of kHandWritten reads
        // "  21 7:5 1".
        for (const TZeitpunkt& z : p.AZeiten)
            lines.push_back("  " + std::to_string(z.Tag) + " " + std::to_string(z.Stunde) + ":" +
                            std::to_string(z.Minute) + " " + std::to_string(z.Nachh));
    }
    return lines;
}

class JobDocumentTest : public CoreFixture {};

// Keys in any order and case, as a person may write them.
const char* const kHandWritten =
    "[Allgemein]\n"
    "Anzahl=2\n"
    "Version=2\n"
    "Ersteller=Hand\n"
    "[Vorgang 1]\n"
    "AufrufS=43200\n"
    "AufrufT=46000\n"
    "Farbe=blau\n"
    "ZaehlArt=1\n"
    "zaehler=17\n"
    "ZEITEN=2\n"
    "Idle=1\n"
    "booten=1\n"
    "Doppelt=4\n"
    "Art=1\n"
    "Unterverzeichnisse=1\n"
    "Ziel=/sicher/eins\n"
    "Herkunft=\"/daten/mit blank\"\n"
    "[Zeit V1 Z1]\n"
    "Notiz=früh\n"
    "Nachholen=1\n"
    "Minute=5\n"
    "Stunde=7\n"
    "Tag=21\n"
    "[Zeit V1 Z2]\n"
    "Tag=127\n"
    "[Eigenes]\n"
    "Schluessel= \" zwei Blanks \"\n"
    "[Vorgang 2]\n"
    "ziel=/sicher/zwei\n"
    "HERKUNFT=/daten/zwei\n"
    "Art=0x2\n"
    "Herunterfahren=1\n";

// What saving kHandWritten must give. The unknown section moves up before the pairs, each pair is
// followed by its time points, and known keys come in a fixed order and spelling with unknown ones
// behind them. Missing keys are written with their defaults, such as hour 12 for the second time
// point. Values are normalised too: Art=0x2 becomes 2 and the path loses its quotes, while the
// line in [Eigenes] stays as it was.
const char* const kSaved =
    "[Allgemein]\n"
    "Anzahl=2\n"
    "Version=2\n"
    "Ersteller=Hand\n"
    "[Eigenes]\n"
    "Schluessel= \" zwei Blanks \"\n"
    "[Vorgang 1]\n"
    "Herkunft=/daten/mit blank\n"
    "Ziel=/sicher/eins\n"
    "Unterverzeichnisse=1\n"
    "Art=1\n"
    "Doppelt=4\n"
    "Booten=1\n"
    "Herunterfahren=0\n"
    "Idle=1\n"
    "Zeiten=2\n"
    "Zaehler=17\n"
    "ZaehlArt=1\n"
    "AufrufT=46000\n"
    "AufrufS=43200\n"
    "Farbe=blau\n"
    "[Zeit V1 Z1]\n"
    "Tag=21\n"
    "Stunde=7\n"
    "Minute=5\n"
    "Nachholen=1\n"
    "Notiz=früh\n"
    "[Zeit V1 Z2]\n"
    "Tag=127\n"
    "Stunde=12\n"
    "Minute=0\n"
    "Nachholen=0\n"
    "[Vorgang 2]\n"
    "Herkunft=/daten/zwei\n"
    "Ziel=/sicher/zwei\n"
    "Unterverzeichnisse=0\n"
    "Art=2\n"
    "Doppelt=0\n"
    "Booten=0\n"
    "Herunterfahren=1\n"
    "Idle=0\n"
    "Zeiten=0\n"
    "Zaehler=0\n"
    "ZaehlArt=0\n"
    "AufrufT=0\n"
    "AufrufS=0\n";

TEST_F(JobDocumentTest, RoundTripKeepsEveryKeyAndLoadsAsBefore) {
    // Two equal files, since saving rewrites one: the loader must read the untouched and the
    // rewritten one alike.
    const std::string original = jobFile("hand.kvd", kHandWritten);
    const std::string copy = jobFile("kopie.kvd", kHandWritten);
    JobDocument doc = JobDocument::open(copy);
    EXPECT_TRUE(doc.notes().empty());
    ASSERT_EQ(doc.pairs.size(), 2u);
    ASSERT_TRUE(doc.save(copy));

    EXPECT_EQ(readFile(copy), crlf(kSaved));
    EXPECT_EQ(loaded(load(copy)), loaded(load(original)));
    // The document's own save is no outside change, although the bytes differ from those it
    // opened.
    EXPECT_FALSE(doc.changedOnDisk());
}

TEST_F(JobDocumentTest, SavingToAnotherFileReplacesItAndKeepsTheUnknownKeys) {
    JobDocument doc = JobDocument::open(jobFile("hand.kvd", kHandWritten));
    const std::string other = jobFile("anders.kvd", "[Fremd]\nalt=1\n[Vorgang 7]\nHerkunft=/x\n");
    ASSERT_TRUE(doc.save(other));
    const std::string text = readFile(other);
    EXPECT_THAT(text, Not(HasSubstr("Fremd")));
    EXPECT_THAT(text, Not(HasSubstr("Vorgang 7")));
    EXPECT_THAT(text, HasSubstr("Ersteller=Hand\r\n"));
    // Saved over its own file this line keeps the blank after "=", as kSaved shows; carried into
    // another file it is written anew without it, and the quotes stay so that the blanks inside
    // them survive.
    EXPECT_THAT(text, HasSubstr("Schluessel=\" zwei Blanks \"\r\n"));
    EXPECT_THAT(text, HasSubstr("Farbe=blau\r\n"));
    EXPECT_EQ(doc.path(), other);
}

TEST_F(JobDocumentTest, RemovingAMiddlePairRenumbersAndLeavesNoStaleSection) {
    const std::string path =
        jobFile("drei.kvd",
                "[Allgemein]\nAnzahl=3\nVersion=2\n"
                "[Vorgang 1]\nHerkunft=/a1\nZiel=/b1\nArt=1\nZeiten=1\n"
                "[Zeit V1 Z1]\nTag=1\nStunde=1\n"
                "[Vorgang 2]\nHerkunft=/a2\nZiel=/b2\nArt=1\nZeiten=2\nNur2=x\n"
                "[Zeit V2 Z1]\nTag=2\nStunde=2\n[Zeit V2 Z2]\nTag=2\n"
                "[Vorgang 3]\nHerkunft=/a3\nZiel=/b3\nArt=3\nZeiten=1\nNur3=y\n"
                "[Zeit V3 Z1]\nTag=4\nStunde=3\nNotiz3=z\n");
    JobDocument doc = JobDocument::open(path);
    ASSERT_EQ(doc.pairs.size(), 3u);
    // The third pair moves up to number 2 and takes its time point from [Zeit V3 Z1] to [Zeit V2
    // Z1]; the erased pair's second time point must not stay behind as [Zeit V2 Z2].
    doc.pairs.erase(doc.pairs.begin() + 1);
    ASSERT_TRUE(doc.save(path));

    const IniFile ini(path);
    EXPECT_EQ(ini.readInteger("Allgemein", "Anzahl", 0), 2);
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Allgemein", "Vorgang 1", "Zeit V1 Z1",
                                                        "Vorgang 2", "Zeit V2 Z1"}));
    EXPECT_EQ(ini.readString("Vorgang 2", "Herkunft", ""), "/a3");
    EXPECT_EQ(ini.readString("Vorgang 2", "Nur3", ""), "y");
    EXPECT_EQ(ini.readString("Vorgang 2", "Nur2", "weg"), "weg");
    EXPECT_EQ(ini.readInteger("Zeit V2 Z1", "Stunde", 0), 3);
    EXPECT_EQ(ini.readString("Zeit V2 Z1", "Notiz3", ""), "z");
    ASSERT_EQ(load(path).Paare.size(), 2u);
}

TEST_F(JobDocumentTest, VersionOneIsConvertedOnSaveAsTheLoaderConvertsIt) {
    const char* const v1 =
        "[Allgemein]\nAnzahl=3\nVersion=1\n"
        "[Vorgang 1]\nHerkunft=/a1\nZiel=/b1\nArt=1\nDoppelt=1\n"
        "[Vorgang 2]\nHerkunft=/a2\nZiel=/b2\nArt=2\nDoppelt=0\n"
        "[Vorgang 3]\nHerkunft=/a3\nZiel=/b3\nArt=3\nDoppelt=0\n";
    const std::string byLoader = jobFile("lader.kvd", v1);
    const std::string byEditor = jobFile("editor.kvd", v1);
    JobDocument doc = JobDocument::open(byEditor);
    ASSERT_EQ(doc.notes().size(), 1u);
    EXPECT_THAT(doc.notes()[0], HasSubstr("Version 1"));
    // Already converted on opening: the pair of Art 2 goes from 0 to 2, while Art 1 keeps its 1
    // and Art 3 its 0.
    EXPECT_EQ(doc.pairs[1].pair.Doppelt, 2);
    ASSERT_TRUE(doc.save(byEditor));

    const IniFile ini(byEditor);
    EXPECT_EQ(ini.readInteger("Allgemein", "Version", 0), 2);
    EXPECT_EQ(ini.readInteger("Vorgang 1", "Doppelt", -1), 1);
    EXPECT_EQ(ini.readInteger("Vorgang 2", "Doppelt", -1), 2);
    EXPECT_EQ(ini.readInteger("Vorgang 3", "Doppelt", -1), 0);
    // The loader must get the same pairs from the old file as from the one the editor converted.
    EXPECT_EQ(loaded(load(byEditor)), loaded(load(byLoader)));
}

// One damaged file with the number of pairs still read from it and a piece of its first note.
// contents is a std::string because some cases hold NUL bytes.
struct BadFile {
    const char* name;
    std::string contents;
    size_t pairs;
    const char* note;
};

class BadInputTest : public JobDocumentTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadInputTest, OpensWhatCanBeReadAndSaysWhatWasIgnored) {
    const BadFile& bad = GetParam();
    JobDocument doc = JobDocument::open(jobFile("schlecht.kvd", bad.contents));
    EXPECT_EQ(doc.pairs.size(), bad.pairs);
    ASSERT_FALSE(doc.notes().empty());
    EXPECT_THAT(doc.notes()[0], HasSubstr(bad.note));
}

// The two huge counts show that reading follows the sections present and not the number claimed:
// 2000000000 announced, one read. Hour 24 lies just past the last valid one and costs the time
// point, not its pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    ::testing::Values(
        BadFile{"binary",
                std::string("\x7f"
                            "ELF\0\0\x01\x02[Allgemein]\nAnzahl=1\n",
                            24),
                0, "Nullbytes"},
        BadFile{"utf16", std::string("\xff\xfe[\0A\0", 6), 0, "UTF-16"},
        BadFile{"plain text", "Liebe Grüße\nund so weiter\n", 0, "Kein Abschnitt [Allgemein]"},
        BadFile{"count far above",
                "[Allgemein]\nAnzahl=2000000000\nVersion=2\n[Vorgang 1]\n"
                "Herkunft=/a\nZiel=/b\nArt=1\n",
                1, "nennt 2000000000 Vorgänge, gelesen 1"},
        BadFile{"time points far above",
                "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\n"
                "Art=1\nZeiten=999999999\n[Zeit V1 Z1]\nTag=1\n",
                1, "nennt 999999999 Zeitpunkte, gelesen 1"},
        BadFile{"hour out of range",
                "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nArt=1\n"
                "Zeiten=1\n[Zeit V1 Z1]\nStunde=24\n",
                1, "ohne gültige Uhrzeit übergangen"},
        BadFile{"unreached section",
                "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nArt=1\n"
                "[Vorgang 2]\nArt=1\n",
                1, "1 Abschnitte ohne Zählung übergangen, beim Speichern entfernt: [Vorgang 2]"},
        BadFile{"no version", "[Allgemein]\nAnzahl=1\n[Vorgang 1]\nArt=1\n", 1,
                "Ohne \"Version\""}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest allows only letters, digits and underscores in such a name, so "count far
        // above" becomes "count_far_above".
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

TEST_F(JobDocumentTest, AnUnreadableFileIsNotOverwritten) {
    // The explicit length keeps the NUL, which makes the file unreadable as text.
    const std::string path = jobFile("binaer.kvd", std::string("a\0b", 3));
    JobDocument doc = JobDocument::open(path);
    doc.pairs.push_back(newPair());
    const IniResult saved = doc.save(path);
    EXPECT_FALSE(saved);
    EXPECT_THAT(saved.message, HasSubstr(path));
    EXPECT_EQ(readFile(path), std::string("a\0b", 3));
}

TEST_F(JobDocumentTest, AReadOnlyFileIsReportedByNameAndTheEditsStay) {
    const std::string path = jobFile("fest.kvd", kHandWritten);
    JobDocument doc = JobDocument::open(path);
    // Done after opening, so that only the save meets the protection.
    chmod(path.c_str(), 0444);
    doc.pairs[0].pair.VonDir = "/geaendert";
    const IniResult saved = doc.save(path);
    EXPECT_FALSE(saved);
    EXPECT_THAT(saved.message, HasSubstr(path));
    EXPECT_THAT(saved.message, HasSubstr("schreibgeschützt"));
    EXPECT_EQ(doc.pairs[0].pair.VonDir, "/geaendert");
    // Still with bare line feeds, where a save would have written CRLF.
    EXPECT_EQ(readFile(path), kHandWritten);
}

TEST_F(JobDocumentTest, ASecondEditorNoticesTheFirstOnesSave) {
    const std::string path = jobFile("zwei.kvd", kHandWritten);
    JobDocument first = JobDocument::open(path);
    JobDocument second = JobDocument::open(path);
    EXPECT_FALSE(second.changedOnDisk());
    first.pairs.pop_back();
    ASSERT_TRUE(first.save(path));
    // Saving renews the first document's picture of the file, while the second still compares with
    // what it read on opening.
    EXPECT_FALSE(first.changedOnDisk());
    EXPECT_TRUE(second.changedOnDisk());
}

TEST_F(JobDocumentTest, ANewDocumentSavesAFileTheLoaderReads) {
    JobDocument doc;
    EditPair pair = newPair();
    pair.pair.VonDir = "/von";
    pair.pair.NachDir = "/nach";
    pair.zeiten.push_back(newTimePoint());
    doc.pairs.push_back(pair);
    const std::string path = dir / "neu.kvd";
    ASSERT_TRUE(doc.save(path));
    EXPECT_FALSE(doc.changedOnDisk());
    // The defaults of a new pair are subfolders on, Art 1 and no triggers; those of a time point
    // are all seven day bits, 12:00 and Nachholen off.
    EXPECT_EQ(loaded(load(path)),
              (std::vector<std::string>{"/von|/nach|1|1|0|000|0|0|0.000000", "  127 12:0 0"}));
}

// The program writes its run record into the file while the editor has it open: the editor
// neither calls that a change nor undoes it, and a pair that became another one starts over.
TEST_F(JobDocumentTest, TheProgramsRunRecordsAreKeptAndAreNoChange) {
    const auto folder = [&](const std::string& name) {
        std::filesystem::create_directories(dir / name);
        return dir / name;
    };
    std::string text = "[Allgemein]\nAnzahl=4\nVersion=2\n";
    // Four pairs with one source, a target each and the same record of 3, 46000 and 600, so that a
    // kept record can be told from a cleared one.
    for (int n = 1; n <= 4; ++n)
        text += "[Vorgang " + std::to_string(n) + "]\nHerkunft=" + folder("von") +
                "\nZiel=" + folder("nach" + std::to_string(n)) +
                "\nArt=2\nZaehler=3\nAufrufT=46000\nAufrufS=600\n";
    writeFile(dir / "von/datei.txt", "x");
    const std::string path = jobFile("job.kvd", text);
    JobDocument doc = JobDocument::open(path);

    TVorgangsliste& loadedFile = load(path);
    endStartPhase();
    // The core gets a pointer into the loaded list, so that list has to stay in place until
    // finishRuns is through.
    core.Auftraganhaengen(&loadedFile.Paare.front(), true);
    finishRuns();
    const IniFile afterRun(path);
    const int32_t counted = afterRun.readInteger("Vorgang 1", "Zaehler", 0);
    ASSERT_GT(counted, 0);
    const int32_t day = afterRun.readInteger("Vorgang 1", "AufrufT", 0);
    const int32_t second = afterRun.readInteger("Vorgang 1", "AufrufS", 0);
    // A later day than the 46000 written above proves that the run did store its record.
    ASSERT_GT(day, 46000);
    EXPECT_FALSE(doc.changedOnDisk());

    doc.pairs[0].pair.AStart = true;            // the same pair with a new trigger
    doc.pairs[1].pair.Doppelt = 1;              // another pair over the same folders
    doc.pairs[2].pair.NachDir = folder("neu");  // another pair over other folders
    // The pair with the new folder ends as Vorgang 4 and the untouched one as Vorgang 3, so a
    // record has to follow its pair and not its number.
    std::swap(doc.pairs[2], doc.pairs[3]);      // moved: still the same pair
    ASSERT_TRUE(doc.save(path));

    struct Expected {
        const char* section;
        int32_t zaehler;
        int32_t aufrufT;
        int32_t aufrufS;
    };
    const IniFile saved(path);
    // Vorgang 1 takes over what the run wrote, though the document had read the old record. A
    // changed Doppelt keeps the count of 3 but clears the last run; a new target clears all three;
    // the moved pair keeps 3, 46000 and 600.
    for (const Expected& e :
         {Expected{"Vorgang 1", counted, day, second}, Expected{"Vorgang 2", 3, 0, 0},
          Expected{"Vorgang 3", 3, 46000, 600}, Expected{"Vorgang 4", 0, 0, 0}}) {
        SCOPED_TRACE(e.section);
        EXPECT_EQ(saved.readInteger(e.section, "Zaehler", -1), e.zaehler);
        EXPECT_EQ(saved.readInteger(e.section, "AufrufT", -1), e.aufrufT);
        EXPECT_EQ(saved.readInteger(e.section, "AufrufS", -1), e.aufrufS);
    }
    EXPECT_EQ(saved.readInteger("Vorgang 1", "Booten", 0), 1);
    // The save brings the run's count into the open document as well, not only into the file.
    EXPECT_EQ(doc.pairs[0].pair.Anzahl, counted);

    // A change of what the user edits is one.
    writeFile(path, readFile(path) + "[Vorgang 5]\nHerkunft=/x\n");
    // The added section lies beyond "Anzahl" and still counts, as it is no part of a run record.
    EXPECT_TRUE(doc.changedOnDisk());
}

}  // namespace
}  // namespace tandrel
