/*
 * Checks which file names Windows can hold and whether a folder keeps to such names.
 */
#include <gtest/gtest.h>

#include "support/windowsnames.h"
#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

// Refused are the reserved characters, control characters, a dot or blank at the end and the empty
// name. A leading dot, brackets, umlauts and emoji pass.
TEST(WindowsNamesTest, RefusesWhatWindowsCannotHoldAndNothingElse) {
    struct Case {
        const char* name;
        bool held;
    };
    const Case cases[] = {
        {"bericht.txt", true},
        {"Ä ö ü ß € 😀.txt", true},
        {".versteckt", true},
        {"a b", true},
        {"#[]{}%&@!$'+,;=~^`.txt", true},
        {"a:b.txt", false},
        {"frage?.txt", false},
        {"stern*.txt", false},
        {"zitat\".txt", false},
        {"pfeil<.txt", false},
        {"pfeil>.txt", false},
        {"rohr|.txt", false},
        {"rueck\\strich", false},
        {"punkt.", false},
        {"leer ", false},
        {"tab\t.txt", false},
        {"neue\nzeile", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(holdsWindowsName(c.name), c.held) << c.name;
}

// A folder that does not exist gets the same answer as a local one.
TEST(WindowsNamesTest, ALocalDiskKeepsLinuxNames) {
    test::TempDir dir;
    EXPECT_FALSE(keepsWindowsNames(dir.path()));
    EXPECT_FALSE(keepsWindowsNames(dir / "fehlt"));
}

}  // namespace
}  // namespace tandrel
