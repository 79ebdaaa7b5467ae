/*
 * Checks the list of setting descriptions behind Main.sda: names, defaults, ranges and storage.
 * The first three tests walk mainSdaKeys() and pick the kind of each entry with std::get_if, so a
 * new key is covered without a new test. What has to be kept up by hand are the expected number of
 * keys and the two positions checked for PosS. The later tests read chosen keys from literal
 * texts.
 */
#include "support/settingskeys.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <set>
#include <string>

#include "support/settings.h"
#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

using test::TempDir;
using test::writeFile;

// Works for the three kinds of setting alike because they all have a section and a key; the
// result, such as Data/AnzSync, serves the failure messages and the search for duplicates.
std::string nameOf(const AnySetting& setting) {
    return std::visit([](auto* s) { return std::string(s->section) + "/" + s->key; }, setting);
}

TEST(SettingKeys, EachKeyOnceAndEveryDefaultInItsRange) {
    std::set<std::string> seen;
    for (const AnySetting& setting : mainSdaKeys()) {
        std::string name = nameOf(setting);
        // Names match without regard to case in the file, so two keys that differ just in case
        // would share one entry. The cast to unsigned char is needed because tolower is undefined
        // for negative values.
        for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(seen.insert(name).second) << name;
        if (const auto* s = std::get_if<const IntSetting*>(&setting)) {
            EXPECT_LE((*s)->low, (*s)->high) << name;
            // A default outside its own range would read back as another number once it was
            // written.
            EXPECT_EQ(clampSetting(**s, (*s)->fallback), (*s)->fallback) << name;
        }
    }
    EXPECT_EQ(seen.size(), 32u);
}

TEST(SettingKeys, AMissingFileGivesEveryDefault) {
    TempDir dir;
    const IniFile ini(settingsPath(dir.path()));
    for (const AnySetting& setting : mainSdaKeys()) {
        if (const auto* s = std::get_if<const IntSetting*>(&setting)) {
            EXPECT_EQ(readSetting(ini, **s), (*s)->fallback) << nameOf(setting);
        }
        if (const auto* s = std::get_if<const BoolSetting*>(&setting)) {
            EXPECT_EQ(readSetting(ini, **s), (*s)->fallback) << nameOf(setting);
        }
        if (const auto* s = std::get_if<const TextSetting*>(&setting)) {
            EXPECT_EQ(readSetting(ini, **s, dir.path()), dir.path() + (*s)->fallbackName)
                << nameOf(setting);
        }
    }
    // The loop compares the text defaults with the list itself; these two names are spelt out so
    // that a wrong fallbackName shows up.
    EXPECT_EQ(readSetting(ini, settingkeys::LDat, dir.path()), dir / "Main.log");
    EXPECT_EQ(readSetting(ini, settingkeys::LoeschenWohin, dir.path()), dir / "Loesch");
}

TEST(SettingKeys, EveryKeyKeepsWhatWasWrittenBesideAllOthers) {
    TempDir dir;
    IniFile ini(settingsPath(dir.path()));
    int n = 0;
    for (const AnySetting& setting : mainSdaKeys()) {
        ++n;
        IniResult r;
        // All keys are written before one is read, with a number from their place in the list, so
        // two keys sharing one entry would be noticed. Numbers go out unclamped; the range is
        // applied on reading.
        if (const auto* s = std::get_if<const IntSetting*>(&setting)) r = writeSetting(ini, **s, n);
        if (const auto* s = std::get_if<const BoolSetting*>(&setting))
            r = writeSetting(ini, **s, !(*s)->fallback);
        if (const auto* s = std::get_if<const TextSetting*>(&setting))
            r = writeSetting(ini, **s, "/wert " + std::to_string(n));
        ASSERT_TRUE(r) << r.message;
    }
    // A second IniFile, so the check does not rest on what the first one holds.
    const IniFile back(settingsPath(dir.path()));
    n = 0;
    for (const AnySetting& setting : mainSdaKeys()) {
        ++n;
        if (const auto* s = std::get_if<const IntSetting*>(&setting)) {
            EXPECT_EQ(back.readInteger((*s)->section, (*s)->key, -1), n) << nameOf(setting);
            EXPECT_EQ(readSetting(back, **s), clampSetting(**s, n)) << nameOf(setting);
        }
        if (const auto* s = std::get_if<const BoolSetting*>(&setting)) {
            EXPECT_EQ(readSetting(back, **s), !(*s)->fallback) << nameOf(setting);
        }
        if (const auto* s = std::get_if<const TextSetting*>(&setting)) {
            EXPECT_EQ(readSetting(back, **s, "/x/"), "/wert " + std::to_string(n))
                << nameOf(setting);
        }
    }
    // Form/PosS and FormExe/PosS are two keys.
    EXPECT_EQ(back.readInteger("Form", "PosS", -1), 9);
    EXPECT_EQ(back.readInteger("FormExe", "PosS", -1), 12);
}

// The one place where a number meets its range: every reader of a key gets the same value.
TEST(SettingKeys, NumbersReadHeldToTheirRange) {
    TempDir dir;
    // Both 0x3 and $FF are read as hexadecimal, giving 3 and 255, the latter held to 60. Blanks
    // and quotes around a number are dropped, but 3x is no number and gives the default. An
    // unknown WartezeitE or LArt reads as 0 and an unknown Loeschen as 2, not as the nearest
    // value.
    const struct {
        const IntSetting& setting;
        const char* stored;
        int32_t read;
    } cases[] = {
        {settingkeys::AnzSync, "0", 1},
        {settingkeys::AnzSync, "9", 5},
        {settingkeys::AnzSync, "3", 3},
        {settingkeys::LLev, "12", 9},
        {settingkeys::LArt, "-1", 0},
        {settingkeys::LAnz, "0x3", 3},
        {settingkeys::LAnz, "3x", 0},
        {settingkeys::BootZeit, "1", 5},
        {settingkeys::BootZeit, "", 5},
        {settingkeys::IdleZeit, "99", 15},
        {settingkeys::Haltezeit, "2001", 2001},
        {settingkeys::Haltezeit, "0", 1},
        {settingkeys::Wartezeit, "$FF", 60},
        {settingkeys::WartezeitE, "3", 0},
        {settingkeys::Loeschen, "300", 2},
        {settingkeys::Loeschen, "0", 2},
        {settingkeys::LArt, "7", 0},
        {settingkeys::LAnz, "25", 25},
        {settingkeys::SyncDirData, "x", 0},
        {settingkeys::PosS, " \"1\" ", 1},
        {settingkeys::Hoehe, "-7", -7},
    };
    for (const auto& c : cases) {
        writeFile(dir / "Main.sda", std::string("[") + c.setting.section + "]\n" + c.setting.key +
                                        "=" + c.stored + "\n");
        EXPECT_EQ(readSetting(IniFile(settingsPath(dir.path())), c.setting), c.read)
            << c.setting.key << "=" << c.stored;
    }
}

TEST(SettingKeys, NamesMatchWithoutRegardToCase) {
    TempDir dir;
    writeFile(dir / "Main.sda", "[DATA]\nloeschenwohin=/bak\nanzsync=4\n[allgemein]\nhint=0\n");
    const IniFile ini(settingsPath(dir.path()));
    EXPECT_EQ(readSetting(ini, settingkeys::LoeschenWohin, dir.path()), "/bak");
    EXPECT_EQ(readSetting(ini, settingkeys::AnzSync), 4);
    EXPECT_FALSE(readSetting(ini, settingkeys::Hint));
    // SyncDir is not in the file, so the caller's value comes back in place of the setting's own
    // default.
    EXPECT_EQ(readSettingOr(ini, settingkeys::SyncDir, "/vorher"), "/vorher");
}

}  // namespace
}  // namespace tandrel
