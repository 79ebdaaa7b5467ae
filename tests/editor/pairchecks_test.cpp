/*
 * Runs checkPair over a table of folder pairs and compares its findings, in order, with the
 * expected ones. Each case names folders below a temporary folder that is filled afresh, and every
 * finding is flattened into one string of field, level, text and an offer marker, so a failure
 * shows readable lists. Two further tests cover hasRefusal, which looks for a refusal in a list of
 * findings, and createFolderPath, which reports failure through its returned text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/pairchecks.h"
#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

using namespace test;

// An empty expected list means the pair passes without findings. The range accepted for doppelt
// depends on art: 0 to 5 for art 1, 0 to 2 for art 2 and 0 to 1 for art 3.
struct CheckCase {
    const char* name;
    std::string von;  // "$" stands for the test's folder
    std::string nach;
    int32_t art;
    int8_t doppelt;
    std::vector<std::string> expected;  // "field level text"
};

// There is no default branch, so compiler warnings for switches can point out a new enumerator.
// The "?" is reached only by a value without a case.
std::string fieldName(CheckField field) {
    switch (field) {
        case CheckField::Herkunft:
            return "Herkunft";
        case CheckField::Ziel:
            return "Ziel";
        case CheckField::Art:
            return "Art";
        case CheckField::Doppelt:
            return "Doppelt";
    }
    return "?";
}

// Replaces only a leading "$" and appends the rest directly to root. The empty path and "nach"
// pass through unchanged, which lets the cases hand an empty and a relative path to the check.
std::string expand(const std::string& path, const std::string& root) {
    return path.empty() || path[0] != '$' ? path : root + path.substr(1);
}

class PairChecksTest : public ::testing::TestWithParam<CheckCase> {
protected:
    PairChecksTest() {
        // The cases also depend on what is absent here: "fehlt", "von2" and "nach/neu" must not
        // exist, as their cases expect a warning about a missing folder.
        std::filesystem::create_directories(dir / "von/innen");
        std::filesystem::create_directories(dir / "nach");
        writeFile(dir / "datei", "x");
    }
    TempDir dir;
};

TEST_P(PairChecksTest, FindsWhatIsWrong) {
    const CheckCase& c = GetParam();
    TVergleichThread pair;
    pair.VonDir = expand(c.von, dir.path());
    pair.NachDir = expand(c.nach, dir.path());
    pair.Art = c.art;
    pair.Doppelt = c.doppelt;
    std::vector<std::string> found;
    // Any level other than Ablehnung shows as Warnung. The cases expect offerCreate for a missing
    // target but not for a missing source.
    for (const PairCheck& check : checkPair(pair))
        found.push_back(fieldName(check.field) +
                        (check.level == CheckLevel::Ablehnung ? " Ablehnung " : " Warnung ") +
                        check.text + (check.offerCreate ? " [anlegen]" : ""));
    EXPECT_EQ(found, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PairChecksTest,
    ::testing::Values(
        CheckCase{"good", "$von", "$nach", 1, 5, {}},
        CheckCase{
            "empty source", "", "$nach", 1, 0, {"Herkunft Ablehnung Kein Verzeichnis angegeben"}},
        CheckCase{
            "relative target",
            "$von",
            "nach",
            2,
            0,
            {"Ziel Ablehnung Kein vollständiger Pfad: das Verzeichnis muss mit \"/\" beginnen"}},
        CheckCase{"missing source",
                  "$fehlt",
                  "$nach",
                  1,
                  0,
                  {"Herkunft Warnung Verzeichnis nicht vorhanden"}},
        CheckCase{"missing target",
                  "$von",
                  "$nach/neu",
                  1,
                  0,
                  {"Ziel Warnung Verzeichnis nicht vorhanden [anlegen]"}},
        CheckCase{"file as target",
                  "$von",
                  "$datei",
                  1,
                  0,
                  {"Ziel Warnung Kein Verzeichnis, sondern eine Datei"}},
        CheckCase{"same folder",
                  "$von",
                  "$von/",
                  1,
                  0,
                  {"Ziel Warnung Herkunft und Ziel sind dasselbe Verzeichnis"}},
        CheckCase{"same through dots",
                  "$von",
                  "$nach/../von",
                  1,
                  0,
                  {"Ziel Warnung Herkunft und Ziel sind dasselbe Verzeichnis"}},
        CheckCase{"target inside source",
                  "$von",
                  "$von/innen",
                  1,
                  0,
                  {"Ziel Warnung Ziel liegt in der Herkunft"}},
        CheckCase{"source inside target",
                  "$von/innen",
                  "$von",
                  3,
                  0,
                  {"Herkunft Warnung Herkunft liegt im Ziel"}},
        CheckCase{"similar names are not nested",
                  "$von",
                  "$von2",
                  1,
                  0,
                  {"Ziel Warnung Verzeichnis nicht vorhanden [anlegen]"}},
        CheckCase{"unknown kind",
                  "$von",
                  "$nach",
                  4,
                  0,
                  {"Art Ablehnung Unbekannte Art 4 (1, 2 oder 3)"}},
        CheckCase{"two-way policy 6",
                  "$von",
                  "$nach",
                  1,
                  6,
                  {"Doppelt Warnung Unbekannte Einstellung 6 für diese Art (0 bis 5)"}},
        CheckCase{"one-way policy 3",
                  "$von",
                  "$nach",
                  2,
                  3,
                  {"Doppelt Warnung Unbekannte Einstellung 3 für diese Art (0 bis 2)"}},
        CheckCase{"archive policy -1",
                  "$von",
                  "$nach",
                  3,
                  -1,
                  {"Doppelt Warnung Unbekannte Einstellung -1 für diese Art (0 bis 1)"}}),
    [](const auto& info) {
        // googletest allows only letters, digits and underscores here and wants unique names, so
        // "archive policy -1" becomes "archive_policy__1". A case name with other characters needs
        // its own replacement.
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ' || c == '-') c = '_';
        return name;
    });

TEST(PairChecks, RefusalsStopASaveWarningsDoNot) {
    // The refusal stands second, so an answer taken from the first finding alone would fail.
    EXPECT_TRUE(hasRefusal({{CheckField::Ziel, CheckLevel::Warnung, "w"},
                            {CheckField::Herkunft, CheckLevel::Ablehnung, "a"}}));
    EXPECT_FALSE(hasRefusal({{CheckField::Ziel, CheckLevel::Warnung, "w"}}));
}

TEST(PairChecks, CreatesAMissingTargetWithItsParents) {
    TempDir dir;
    // The empty string means success. The parents a and a/b are missing as well and have to be
    // made on the way.
    EXPECT_EQ(createFolderPath(dir / "a/b/c"), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    writeFile(dir / "datei", "x");
    // A regular file cannot hold a folder, so this must fail, and the message has to name the full
    // path.
    EXPECT_THAT(createFolderPath(dir / "datei/unter"),
                ::testing::HasSubstr("Verzeichnis nicht angelegt: " + dir / "datei/unter"));
}

}  // namespace
}  // namespace tandrel
