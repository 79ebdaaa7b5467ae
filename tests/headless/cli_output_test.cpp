// What the command line says of the runs: failures with reasons, -v and -q, quoted names,
// JSON lines, the dry run's counts.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "headless/jsonwriter.h"
#include "headless/namequoting.h"
#include "tests/fakes/programrun.h"
#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

using namespace test;
using ::testing::HasSubstr;
using ::testing::Not;

// A strict reader of one JSON value, enough to check the program's lines: anything it does
// not accept fails the test that reads it.
struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> array;
    std::map<std::string, Json> object;

    // A missing key gives a shared Null value, and so does a look-up in something that is no
    // object. Chains such as end["counts"]["offen"] therefore read 0 or an empty string instead of
    // throwing.
    const Json& operator[](const std::string& key) const {
        static const Json missing;
        const auto it = object.find(key);
        return it == object.end() ? missing : it->second;
    }
    int64_t integer() const { return static_cast<int64_t>(number); }
};

// Recursive descent over the text: at_ is the next unread byte, and each reader moves it past what
// it accepts. False goes straight up to read; the value may be half filled by then. The text is
// held by reference and must outlive the reader, which a temporary does within the one expression
// that calls read.
class JsonReader {
public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    // False unless text is exactly one JSON value, with nothing but blanks around it.
    bool read(Json& value) {
        blanks();
        if (!readValue(value)) return false;
        blanks();
        return at_ == text_.size();
    }

private:
    void blanks() {
        while (at_ < text_.size() && std::strchr(" \t\r\n", text_[at_]) && text_[at_] != 0) ++at_;
    }
    // Moves on only when the byte matches, so it serves both as a test for an optional character
    // and as a demand for a needed one.
    bool take(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    // compare cuts the piece off at the end of the text, so a shortened "tru" is unequal and
    // nothing is read past the end. What follows the word is the caller's to refuse: after "truex"
    // the x stops read.
    bool word(const char* w, Json& value, Json::Kind kind, bool b) {
        if (text_.compare(at_, std::strlen(w), w) != 0) return false;
        at_ += std::strlen(w);
        value.kind = kind;
        value.boolean = b;
        return true;
    }
    // The first byte alone picks the kind. Objects, arrays and strings are entered with at_ still
    // on their opening character, which their readers then take. Whatever fits no case goes to
    // readNumber, which refuses it unless a digit or a minus sign and a digit stand there.
    bool readValue(Json& value) {
        if (at_ >= text_.size()) return false;
        switch (text_[at_]) {
            case '{':
                return readObject(value);
            case '[':
                return readArray(value);
            case '"':
                value.kind = Json::String;
                return readString(value.string);
            case 't':
                return word("true", value, Json::Bool, true);
            case 'f':
                return word("false", value, Json::Bool, false);
            case 'n':
                return word("null", value, Json::Null, false);
            default:
                return readNumber(value);
        }
    }
    bool readObject(Json& value) {
        value.kind = Json::Object;
        take('{');
        blanks();
        if (take('}')) return true;
        for (;;) {
            std::string key;
            Json member;
            blanks();
            // After a comma the loop comes back here and demands a key, so {"a":1,} is refused.
            if (at_ >= text_.size() || text_[at_] != '"' || !readString(key)) return false;
            blanks();
            if (!take(':')) return false;
            blanks();
            // A key used twice fails the object: the map could hold only one of the two values,
            // and the program's line would look right although it says something twice.
            if (!readValue(member) || value.object.count(key)) return false;
            value.object[key] = member;
            blanks();
            if (take('}')) return true;
            if (!take(',')) return false;
        }
    }
    bool readArray(Json& value) {
        value.kind = Json::Array;
        take('[');
        blanks();
        if (take(']')) return true;
        for (;;) {
            Json element;
            blanks();
            // In [1,] the bracket after the comma arrives here as a value and is refused by
            // readNumber.
            if (!readValue(element)) return false;
            value.array.push_back(element);
            blanks();
            if (take(']')) return true;
            if (!take(',')) return false;
        }
    }
    // Reads whole numbers only: "-3" gives -3, while "1.5" stops at the point after 1 and the
    // caller then refuses the rest.
    bool readNumber(Json& value) {
        const size_t start = at_;
        take('-');
        if (at_ >= text_.size() || !isdigit(static_cast<unsigned char>(text_[at_]))) return false;
        // A leading zero stands alone: "012" gives 0 and leaves "12" behind, which no caller
        // accepts.
        if (!take('0'))
            while (at_ < text_.size() && isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
        value.kind = Json::Number;
        value.number = std::stod(text_.substr(start, at_ - start));
        return true;
    }
    bool hex4(uint32_t& unit) {
        if (at_ + 4 > text_.size()) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            const char* digits = "0123456789abcdef0123456789ABCDEF";
            const char* found = std::strchr(digits, c);
            // strchr also finds the closing zero of digits, so a zero byte in the text has to be
            // refused by itself.
            if (!found || c == 0) return false;
            // The digits stand there twice, in small and in capital letters: 'b' is at 11 and 'B'
            // at 27, and both leave 11 after the division by 16.
            unit = unit * 16 + static_cast<uint32_t>((found - digits) % 16);
        }
        return true;
    }
    // Appends the code point as one to four bytes: U+20AC falls in the third range and becomes E2
    // 82 AC. readEscape has joined or refused surrogates before, and a pair reaches 0x10FFFF at
    // most, so four bytes are enough.
    static void utf8(uint32_t cp, std::string& into) {
        if (cp < 0x80) {
            into += static_cast<char>(cp);
        } else if (cp < 0x800) {
            into += static_cast<char>(0xC0 | (cp >> 6));
            into += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            into += static_cast<char>(0xE0 | (cp >> 12));
            into += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            into += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            into += static_cast<char>(0xF0 | (cp >> 18));
            into += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            into += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            into += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    bool readEscape(std::string& into) {
        if (at_ >= text_.size()) return false;
        const char c = text_[at_++];
        const std::string simple = "\"\\/bfnrt";
        const std::string meant = "\"\\/\b\f\n\r\t";
        // The two strings run side by side: 'n' is at 5 in the first, and place 5 of the second is
        // the newline.
        if (const size_t i = simple.find(c); i != std::string::npos && c != 0) {
            into += meant[i];
            return true;
        }
        uint32_t unit = 0;
        if (c != 'u' || !hex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a lone low surrogate
        // A high surrogate counts only with a low one right behind it. D83D and DE00 give 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            uint32_t low = 0;
            if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        utf8(unit, into);
        return true;
    }
    // Raw bytes must be valid UTF-8 and no control characters.
    bool readString(std::string& into) {
        take('"');
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                ++at_;
                if (!readEscape(into)) return false;
                continue;
            }
            const size_t length = utf8SequenceAt(text_, at_);
            // Length 0 stands for bytes that start no valid sequence; going on with it would also
            // never move at_.
            if (length == 0) return false;
            into.append(text_, at_, length);
            at_ += length;
        }
        // The text ended before the closing quote.
        return false;
    }

    const std::string& text_;
    size_t at_ = 0;
};

// The checks are EXPECTs, so every bad line is reported and the result still has one entry per
// line, which keeps positions counted from the end right.
std::vector<Json> jsonLines(const std::string& out) {
    std::vector<Json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        Json value;
        EXPECT_TRUE(JsonReader(line).read(value)) << line;
        EXPECT_EQ(value.kind, Json::Object) << line;
        lines.push_back(value);
    }
    return lines;
}

// The newline at the end of the text adds no empty line. A raw newline inside a name would add a
// line, and that is what the tests that count lines would notice.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The search goes on one byte after each hit, so overlapping hits count too: "aa" is twice in
// "aaa".
size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Names that a console line or a JSON string must not take raw.
struct OddName {
    const char* what;
    std::string name;
    std::string quoted;  // as a console line shows it
};

// Bytes without a short escape are expected as three octal digits: 0xff is \377. Valid non-ASCII
// text and blanks stay as they are and bring no quotes. The verbose test removes the first file by
// name and the one at index 3, the newline name, by its place, so new entries belong at the end.
const std::vector<OddName>& oddNames() {
    static const std::vector<OddName> names = {
        {"plain", "plain.txt", "plain.txt"},
        {"a blank", "mit blank.txt", "mit blank.txt"},
        {"non-ASCII", "Grüße €.txt", "Grüße €.txt"},
        {"a newline", "zwei\nzeilen.txt", "\"zwei\\nzeilen.txt\""},
        {"a tab", "tab\there.txt", "\"tab\\there.txt\""},
        {"a backslash", "back\\slash.txt", "\"back\\\\slash.txt\""},
        {"a quote", "sagt \"ja\".txt", "\"sagt \\\"ja\\\".txt\""},
        {"a carriage return", "cr\r.txt", "\"cr\\r.txt\""},
        {"an escape", "esc\033[2J.txt", "\"esc\\033[2J.txt\""},
        {"invalid UTF-8", "bad\xff\xfe.txt", "\"bad\\377\\376.txt\""},
        {"a cut sequence", "cut\xc3.txt", "\"cut\\303.txt\""},
        {"an overlong slash", "over\xc0\xaf.txt", "\"over\\300\\257.txt\""},
        {"a C1 control", "c1\xc2\x85.txt", "\"c1\\302\\205.txt\""},
        {"a surrogate", "sur\xed\xa0\x80.txt", "\"sur\\355\\240\\200.txt\""},
        {"DEL", "del\x7f.txt", "\"del\\177.txt\""},
    };
    return names;
}

TEST(NameQuotingTest, ANameStaysOneLineAndReadsBackExactly) {
    for (const OddName& n : oddNames()) {
        SCOPED_TRACE(n.what);
        // The slash belongs inside the quotes: the expected text drops the opening quote and puts
        // one with a slash in its place, so "a\tb" becomes "/a\tb".
        EXPECT_EQ(quotedName("/" + n.name),
                  n.quoted.front() == '"' ? "\"/" + n.quoted.substr(1) : "/" + n.quoted);
        EXPECT_EQ(quotedName(n.name).find('\n'), std::string::npos);
    }
    // escapedText escapes in the same way but puts no quotes around the text.
    EXPECT_EQ(escapedText("umbenennen in /a\nb V2"), "umbenennen in /a\\nb V2");
    EXPECT_EQ(escapedText("nicht in /x gefunden"), "nicht in /x gefunden");
}

TEST(JsonWriterTest, StringsAreEscapedAndInvalidBytesReplacedWithTheExactBytesBeside) {
    struct Case {
        std::string text;
        std::string json;
        bool replaced;
    };
    const Case cases[] = {
        {"a", "\"a\"", false},
        {"a\"b\\c", "\"a\\\"b\\\\c\"", false},
        {"n\nt\tr\r", "\"n\\nt\\tr\\r\"", false},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\"", false},
        {"Grüße €", "\"Grüße €\"", false},
        {"bad\xff", "\"bad\\ufffd\"", true},
        {"sur\xed\xa0\x80", "\"sur\\ufffd\\ufffd\\ufffd\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Starts as the opposite of what is expected, so the check passes only if jsonString
        // writes the flag in both cases, not just when it replaced something.
        bool replaced = !c.replaced;
        EXPECT_EQ(jsonString(c.text, &replaced), c.json);
        EXPECT_EQ(replaced, c.replaced);
    }
    JsonObject object;
    // The bytes of the first name are 2f 61 ff, and path_hex gives them exactly because path
    // itself had to replace the last one. The valid name under "ok" gets no such member.
    object.name("path", "/a\xff").name("ok", "/b").number("n", -3).boolean("dry_run", true);
    EXPECT_EQ(object.line(),
              "{\"path\":\"/a\\ufffd\",\"path_hex\":\"2f61ff\",\"ok\":\"/b\",\"n\":-3,"
              "\"dry_run\":true}");
    Json parsed;
    EXPECT_TRUE(JsonReader(object.line()).read(parsed));
}

// The program on real folders, as root or as nobody (root passes every permission check).
class CliOutputTest : public ::testing::Test {
protected:
    ProgramResult tandrel(std::vector<std::string> arguments, bool asNobody = false) {
        // The job file follows the options. TANDREL_HOME is passed by hand because the child
        // starts with a fresh environment and wouldn't see what TempDir has set.
        arguments.push_back(dir / "job.kvd");
        return runProgram(TANDREL_EXE, arguments, {"TANDREL_HOME=" + dir.path()}, dir.path(),
                          asNobody);
    }
    // A two-way pair over von and nach; Doppelt 5 leaves double changes open unasked.
    void job(int doppelt = 5) {
        std::filesystem::create_directories(dir / "von");
        std::filesystem::create_directories(dir / "nach");
        // The slash binds tighter than the plus, so each dir / "von" is a full path before it is
        // joined to the text. The job file lies beside the two folders, not in them, and so takes
        // no part in the comparison.
        writeFile(dir / "job.kvd",
                  "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nHerkunft=" + dir / "von" +
                      "\nZiel=" + dir / "nach" + "\nUnterverzeichnisse=1\nArt=1\nDoppelt=" +
                      std::to_string(doppelt) + "\nZaehlArt=1\n");
    }
    // Makes a copy, a deletion and an entry fail for nobody, after a first run that leaves
    // the memory the deletion needs. The log stays off (no Main.sda).
    void threeFailures() {
        job();
        std::filesystem::create_directories(dir / "von/fest");
        std::filesystem::create_directories(dir / "von/zu");
        writeFile(dir / "von/fest/weg.txt", "w");
        writeFile(dir / "von/zu/z.txt", "z");
        // The test has made the folders as root, so they change hands before the run that must
        // write in them as nobody.
        giveToNobody(dir.path());
        // This run has to see everything readable: it copies both files, and only what it has
        // remembered makes a file missing later a deletion rather than a new file on the other
        // side.
        ASSERT_EQ(tandrel({"--run"}, true).status, 0);
        // A file nobody may read, a file in a folder nobody may change, a folder nobody may
        // list.
        writeFile(dir / "von/geheim.txt", "g");
        chmod((dir / "von/geheim.txt").c_str(), 0);
        giveToNobody(dir / "von/geheim.txt");
        // The file is gone from von while its copy stays in nach/fest. Removing an entry needs
        // write permission on its folder, so mode 0555 there makes the deletion fail, whatever the
        // file's own mode is.
        std::filesystem::remove(dir / "von/fest/weg.txt");
        chmod((dir / "nach/fest").c_str(), 0555);
        chmod((dir / "von/zu").c_str(), 0);
    }

    TempDir dir;
};

TEST_F(CliOutputTest, EveryFailureIsNamedWithItsReasonOnStandardError) {
    threeFailures();
    // The second round meets the same three failures, since a failed action leaves its work
    // undone.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--run"}, std::vector<std::string>{"--run", "-q"}}) {
        SCOPED_TRACE(options.back());
        const ProgramResult r = tandrel(options, true);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_THAT(r.err, HasSubstr("[1] Fehler: Herkunft -> Ziel: kopieren /geheim.txt (Fehler "
                                     "beim Öffnen der Quelldatei: Permission denied)\n"));
        EXPECT_THAT(r.err,
                    HasSubstr("[1] Fehler: Ziel: löschen /fest/weg.txt (Permission denied)\n"));
        EXPECT_THAT(r.err, HasSubstr("[1] Fehler: Herkunft: übergehen /zu (Verzeichnis nicht "
                                     "lesbar: Permission denied)\n"));
        // "Fehler beim" has no colon after the first word, so the reasons don't count here and
        // three means exactly the three lines above.
        EXPECT_EQ(countOf(r.err, "Fehler: "), 3u) << r.err;
        // No message box besides: the line says it all.
        EXPECT_THAT(r.err, Not(HasSubstr("Fehler beim Öffnen der Quelldatei\n")));
        EXPECT_FALSE(fileExists(dir / "Main.log"));
        if (options.back() == "-q") {
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_THAT(r.out, HasSubstr("[1] Vergleich mit Fehlern beendet: "));
            EXPECT_THAT(r.out, HasSubstr(" 3 Fehler)\n"));
        }
    }
}

TEST_F(CliOutputTest, VerboseListsEachActionOnOneLineWithItsNameQuoted) {
    job();
    for (const OddName& n : oddNames()) writeFile(dir / "von/" + n.name, n.what);
    // Only nach has this folder, so the run also has an action in the other direction.
    std::filesystem::create_directories(dir / "nach/neu\nordner");
    const ProgramResult r = tandrel({"--run", "-v"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const OddName& n : oddNames()) {
        SCOPED_TRACE(n.what);
        const std::string path =
            n.quoted.front() == '"' ? "\"/" + n.quoted.substr(1) : "/" + n.quoted;
        // The newline in front ties the match to the start of a line; the start line before it
        // makes that possible for the first action too.
        EXPECT_THAT(r.out,
                    HasSubstr("\n[1] Herkunft -> Ziel: kopieren " + path + " (neu in Herkunft)\n"));
        EXPECT_EQ(readFile(dir / "nach/" + n.name), n.what);
    }
    EXPECT_THAT(r.out, HasSubstr("\n[1] Ziel -> Herkunft: Verzeichnis anlegen \"/neu\\nordner\" "
                                 "(neu)\n"));
    // A start line, one line per action, an end line.
    EXPECT_EQ(linesOf(r.out).size(), oddNames().size() + 3) << r.out;

    // Without -v only start and end; deletions are named as they are made.
    writeFile(dir / "von/noch.txt", "n");
    const ProgramResult normal = tandrel({"--run"});
    EXPECT_EQ(linesOf(normal.out).size(), 2u) << normal.out;
    EXPECT_EQ(readFile(dir / "nach/noch.txt"), "n");
    // One file is removed on each side, so that a deletion is made on each: plain.txt missing in
    // nach is deleted in von, the other the other way round.
    std::filesystem::remove(dir / "nach/plain.txt");
    std::filesystem::remove(dir / "von/" + oddNames()[3].name);
    const ProgramResult again = tandrel({"--run", "--verbose"});
    EXPECT_THAT(again.out, HasSubstr("\n[1] Herkunft: löschen /plain.txt\n"));
    EXPECT_THAT(again.out, HasSubstr("\n[1] Ziel: löschen \"/zwei\\nzeilen.txt\"\n"));
}

TEST_F(CliOutputTest, ADryRunQuotesNamesAndCountsWhatItWouldDo) {
    job();
    writeFile(dir / "von/a.txt", "a");
    writeFile(dir / "von/b.txt", "b");
    // The first run makes the missing a.txt a deletion later; b.txt stays equal on both sides and
    // must not turn up in the output.
    ASSERT_EQ(tandrel({"--run"}).status, 0);
    writeFile(dir / "von/zeile\nneu.txt", "n");
    std::filesystem::remove(dir / "nach/a.txt");
    const ProgramResult r = tandrel({"--run", "--dry-run"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole output is compared, so a line too many fails as well. Neighbouring literals are
    // joined before the slash is applied: dir / "nach gefunden)..." is the path of nach with the
    // rest of the text right behind it.
    EXPECT_EQ(r.out, "[1] Probelauf gestartet: " + dir / "von - " + dir / "nach" +
                         "\n"
                         "[1] Herkunft -> Ziel: kopieren \"/zeile\\nneu.txt\" (neu in Herkunft)\n"
                         "[1] Herkunft: löschen /a.txt (nicht in " +
                         dir /
                             "nach gefunden)\n"
                             "[1] Probelauf beendet: " +
                         dir / "von - " + dir / "nach" +
                         " (1 kopiert, 1 gelöscht, 0 offen, 0 Fehler)\n");
    // Neither the deletion nor the copy was carried out.
    EXPECT_TRUE(fileExists(dir / "von/a.txt"));
    EXPECT_FALSE(fileExists(dir / "nach/zeile\nneu.txt"));
}

TEST_F(CliOutputTest, JsonLinesParseAndTheirCountsMatchTheEndAndTheExitStatus) {
    threeFailures();
    writeFile(dir / "von/neu.txt", "n");
    writeFile(dir / "von/bad\xff.txt", "b");
    // Both sides new since the last run: a double change, left open by the pair's rule.
    writeFile(dir / "von/f", "von");
    writeFile(dir / "nach/f", "nach");
    for (const char* made : {"von/neu.txt", "von/bad\xff.txt", "von/f", "nach/f"})
        giveToNobody(dir / made);
    const ProgramResult r = tandrel({"--run", "--format=json"}, true);
    EXPECT_EQ(r.status, 3) << r.err;
    const std::vector<Json> lines = jsonLines(r.out);
    // An ASSERT, because lines.size() - 2 below would wrap around with fewer than two lines.
    ASSERT_GE(lines.size(), 2u);
    std::map<std::string, int64_t> results;
    int64_t copies = 0;
    for (const Json& line : lines) {
        if (line["type"].string != "action") continue;
        EXPECT_EQ(line["run"].integer(), 1);
        ++results[line["result"].string];
        // Only copies that were made count, not the failed one of geheim.txt, so that the number
        // can be held against "kopiert".
        if (line["result"].string == "done" && line["action"].string == "kopieren") ++copies;
        if (line["path"].string == "/bad\xef\xbf\xbd.txt") {
            EXPECT_EQ(line["path_hex"].string, "2f626164ff2e747874");
            EXPECT_EQ(line["reason"].string, "neu in Herkunft");
        }
        if (line["result"].string == "failed") {
            EXPECT_FALSE(line["reason"].string.empty());
        }
    }
    // The pair's summary comes last but one and the end of the whole program last. With one pair
    // the two must give the same counts.
    const Json& run = lines[lines.size() - 2];
    const Json& end = lines.back();
    ASSERT_EQ(run["type"].string, "run");
    ASSERT_EQ(end["type"].string, "end");
    EXPECT_EQ(run["result"].string, "failed");
    EXPECT_EQ(run["source"].string, dir / "von");
    EXPECT_EQ(end["status"].integer(), r.status);
    EXPECT_EQ(end["runs"].integer(), 1);
    // The kind is checked first because a missing member would read as false too.
    EXPECT_EQ(end["dry_run"].kind, Json::Bool);
    EXPECT_FALSE(end["dry_run"].boolean);
    for (const char* count :
         {"kopiert", "geloescht", "entschieden", "offen", "fehler", "verweigert"})
        EXPECT_EQ(run["counts"][count].integer(), end["counts"][count].integer()) << count;
    EXPECT_EQ(end["counts"]["fehler"].integer(), 3);
    EXPECT_EQ(results["failed"], 3);
    EXPECT_EQ(end["counts"]["offen"].integer(), 1);
    EXPECT_EQ(results["open"], 1);
    EXPECT_EQ(end["counts"]["kopiert"].integer(), copies);
    EXPECT_EQ(copies, 2);  // neu.txt and bad\xff.txt
    // The failures are named on standard error too, for whoever watches.
    EXPECT_EQ(countOf(r.err, "[1] Fehler: "), 3u) << r.err;

    // A dry run's lines are plans, and the end counts them.
    const ProgramResult dry = tandrel({"--run", "--dry-run", "--format", "json"}, true);
    const std::vector<Json> planned = jsonLines(dry.out);
    ASSERT_FALSE(planned.empty());
    EXPECT_TRUE(planned.back()["dry_run"].boolean);
    EXPECT_EQ(planned.back()["status"].integer(), dry.status);
}

// Standard error is a file here, not a terminal: no progress line and no control sequence.
TEST_F(CliOutputTest, WithoutATerminalThereIsNoProgressLine) {
    job();
    for (int i = 0; i < 20; ++i) writeFile(dir / ("von/" + std::to_string(i)), "x");
    // The first run copies the 20 files, so the second has 20 to compare and a single one to copy.
    ASSERT_EQ(tandrel({"--run"}).status, 0);
    writeFile(dir / "von/neu", "n");
    const ProgramResult r = tandrel({"--run"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Every terminal control sequence starts with the escape character, so its absence rules them
    // all out.
    EXPECT_EQ(r.out.find('\033'), std::string::npos);
    EXPECT_THAT(r.out, Not(HasSubstr(" % ")));
}

}  // namespace
}  // namespace tandrel
