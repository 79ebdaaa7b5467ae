/*
 * Holds the helpers that turn counts, sizes, percentages and paths into display text to exact
 * results, mostly through tables of inputs and expected strings. Separators and spaces in those
 * strings count. The path tests measure with a FixedTextWidth, so what fits depends on the number
 * of characters and on no real font.
 */
#include "engine/texthelpers.h"

#include <gtest/gtest.h>

namespace tandrel {
namespace {

// zahl1 counts millions and zahl2 is added to them: 1234 and 567890 give 1.234.567.890. zahl2 may
// itself exceed a million, as the last row shows.
TEST(Tausender, GroupsOfThree) {
    const struct {
        int64_t zahl1, zahl2;
        const char* expected;
    } cases[] = {
        {0, 0, "0"},
        {0, 999, "999"},
        {0, 3456, "3.456"},
        {0, 12345, "12.345"},
        {0, 1234567, "1.234.567"},
        {12, 5, "12.000.005"},
        {1234, 567890, "1.234.567.890"},
        {1234567, 0, "1.234.567.000.000"},
        {0, 5'000'000'000, "5.000.000.000"},  // above 32 bits
    };
    for (const auto& c : cases) EXPECT_EQ(tausender(c.zahl1, c.zahl2), c.expected) << c.zahl2;
}

// The sum is groegr millions of bytes plus groekl, cut rather than rounded: 12 and 345678 are
// 12345678 bytes, shown as 12,345 MB. The current file keeps all its digits. The space after
// "Akt.:" is absent once the sum reaches GB.
TEST(ProgressTexts, CopyLabels) {
    const struct {
        int64_t groegr, groekl, groeakt;
        const char* expected;
    } cases[] = {
        {0, 12345, 12345, "Summe: 12 kB / Akt.: 12,345 kB"},
        {12, 345678, 999, "Summe: 12,345 MB / Akt.: 999 Bytes"},
        {3456, 789012, 1234567, "Summe: 3,456 GB / Akt.:1,234.567 MB"},
        {1234567, 0, 0, "Summe: 1,234.567 TB / Akt.:0 Bytes"},
        {0, 0, 0, "Summe: 0 kB / Akt.: 0 Bytes"},
        {999, 999999, 5, "Summe: 999,999 MB / Akt.: 5 Bytes"},
        {0, 0, 3'000'000'000, "Summe: 0 kB / Akt.: 3,000.000.000 MB"},
    };
    for (const auto& c : cases) EXPECT_EQ(kbText(c.groegr, c.groekl, c.groeakt), c.expected);
    EXPECT_EQ(anzahlDatText(0), "Anzahl Dateien: 0 kopiert");
    EXPECT_EQ(anzahlDatText(12345), "Anzahl Dateien: 12.345 kopiert");
}

// A maximum of 0 gives 0 instead of a division by zero. In the last row, value times 100 would
// overflow 64 bits.
TEST(ProgressTexts, PercentShownIsClampedAndRoundedDown) {
    const struct {
        int64_t value, maximum;
        int expected;
    } cases[] = {{0, 0, 0},     {5, 0, 0},       {1, 3, 33},
                 {2, 3, 66},    {-4, 10, 0},     {15, 10, 100},
                 {99, 100, 99}, {100, 100, 100}, {int64_t{1} << 62, int64_t{1} << 62, 100}};
    for (const auto& c : cases) EXPECT_EQ(percentShown(c.value, c.maximum), c.expected);
}

// Whole folders are dropped from the left behind the head until the rest fits: width 37 loses only
// Daten and gives 35 characters, width 30 also loses Kunde and gives 29.
TEST(Verzeichnisausgabe, KeepsHeadAndTheLongestFittingTail) {
    const FixedTextWidth width(1);  // one pixel a character: widths are lengths
    const std::string path = "/home/Daten/Kunde/Projekte/Bericht.doc";  // 38 characters
    const struct {
        int breite;
        const char* expected;
    } cases[] = {
        {38, "/home/Daten/Kunde/Projekte/Bericht.doc"},
        {37, "/home/../Kunde/Projekte/Bericht.doc"},
        {30, "/home/../Projekte/Bericht.doc"},
        {20, "/home/../Bericht.doc"},  // even the last name alone does not fit
        {1, "/home/../Bericht.doc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Verzeichnisausgabe(path, c.breite, width), c.expected) << c.breite;
}

// At width 0 nothing but the empty text fits, so each result is the shortest form allowed. The
// head ends with the second slash, hence "x//" in the last case; with no folder between head and
// last name, the text stays as it is.
TEST(Verzeichnisausgabe, ShortOrOddTextsStayInsideTheText) {
    const FixedTextWidth width(1);
    const char* unchanged[] = {"",       "/",      "//",         "a",           "ab/", "/ab",
                               "abcdef", "/home/", "/home/name", "/home/name/", "ab//"};
    for (const char* text : unchanged) EXPECT_EQ(Verzeichnisausgabe(text, 0, width), text) << text;
    EXPECT_EQ(Verzeichnisausgabe("/a/b/c/d", 0, width), "/a/../d");
    EXPECT_EQ(Verzeichnisausgabe("x//y/z", 0, width), "x//../z");
}

TEST(Verzeichnisausgabe, MeasuresCharactersNotBytes) {
    const FixedTextWidth width(2);
    const std::string path =
        "/home/\xC3\xA4\xC3\xB6/\xC3\xBC.txt";  // /home/äö/ü.txt: 14 characters
    // 14 characters at 2 pixels need exactly 28; counted as 17 bytes they would need 34 and the
    // path would be shortened.
    EXPECT_EQ(Verzeichnisausgabe(path, 28, width), path);
    EXPECT_EQ(Verzeichnisausgabe(path, 27, width), "/home/../\xC3\xBC.txt");
}

}  // namespace
}  // namespace tandrel
