#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "support/inifile.h"

namespace tandrel {

// The keys of Main.sda with their types, defaults and ranges, so that every reader and
// writer names a key in one place.
struct IntSetting {
    static constexpr int32_t kNearest = INT32_MIN;

    const char* section;
    const char* key;
    int32_t fallback;  // read when the key is missing or not a number
    int32_t low;       // the values the program offers or acts on
    int32_t high;
    // What a value beyond them reads as: the nearest of them, or where the nearest would act
    // harder than the program ever did on such a value, the mild one it did act on.
    int32_t beyond = kNearest;
};

struct BoolSetting {
    const char* section;
    const char* key;
    bool fallback;
};

// A string whose default lies in the program folder: that folder + fallbackName.
struct TextSetting {
    const char* section;
    const char* key;
    const char* fallbackName;
};

namespace settingkeys {

constexpr const char* kAllgemein = "Allgemein";
constexpr const char* kForm = "Form";
constexpr const char* kFormExe = "FormExe";
constexpr const char* kData = "Data";
constexpr const char* kHauptprogramm = "Hauptprogramm";
constexpr const char* kStart = "Start";
constexpr int32_t kIntMax = INT32_MAX;
constexpr int32_t kIntMin = INT32_MIN;

constexpr IntSetting Version{kAllgemein, "Version", 1, 1, 1};
constexpr TextSetting LDat{kAllgemein, "LDat", "Main.log"};
constexpr IntSetting LLev{kAllgemein, "LLev", 0, 0, 9};
constexpr BoolSetting LWarn{kAllgemein, "LWarn", true};
// An unknown rotation mode rotates nothing; archives above the dialog's 10 are kept.
constexpr IntSetting LArt{kAllgemein, "LArt", 0, 0, 6, 0};
constexpr IntSetting LAnz{kAllgemein, "LAnz", 0, 0, kIntMax};
constexpr BoolSetting Hint{kAllgemein, "Hint", true};
constexpr IntSetting MaxP{kAllgemein, "MaxP", 0, 0, kIntMax};

constexpr IntSetting PosS{kForm, "PosS", 0, 0, 1};

constexpr IntSetting Hoehe{kFormExe, "Hoehe", 400, kIntMin, kIntMax};
constexpr IntSetting Breite{kFormExe, "Breite", 427, kIntMin, kIntMax};
constexpr IntSetting PosSExe{kFormExe, "PosS", 0, kIntMin, kIntMax};
constexpr IntSetting PosY{kFormExe, "PosY", 0, kIntMin, kIntMax};
constexpr IntSetting PosX{kFormExe, "PosX", 0, kIntMin, kIntMax};

constexpr IntSetting SyncDirData{kData, "SyncDirData", 0, 0, 2};
constexpr TextSetting SyncDir{kData, "SyncDir", ""};
constexpr BoolSetting SofortSync{kData, "SofortSync", true};
constexpr BoolSetting Warnungen{kData, "Warnungen", false};
constexpr BoolSetting Fehler{kData, "Fehler", false};
// An unknown deletion policy deletes nothing.
constexpr IntSetting Loeschen{kData, "Loeschen", 1, 1, 3, 2};
constexpr TextSetting LoeschenWohin{kData, "LoeschenWohin", "Loesch"};
constexpr IntSetting AnzSync{kData, "AnzSync", 1, 1, 5};

constexpr BoolSetting Boot{kHauptprogramm, "Boot", true};
constexpr BoolSetting Zeit{kHauptprogramm, "Zeit", true};
constexpr BoolSetting Idle{kHauptprogramm, "Idle", true};
constexpr BoolSetting Shut{kHauptprogramm, "Shut", true};
// A desktop notification when a run needs a look while the main window is out of sight.
constexpr BoolSetting Meldungen{kHauptprogramm, "Meldungen", true};
constexpr IntSetting BootZeit{kHauptprogramm, "BootZeit", 5, 5, 60};
constexpr IntSetting IdleZeit{kHauptprogramm, "IdleZeit", 5, 2, 15};
// Milliseconds; the dialog offers 0 to 10 seconds and stores seconds x 1000 + 1.
constexpr IntSetting Haltezeit{kHauptprogramm, "Haltezeit", 1, 1, 10001};
constexpr IntSetting Wartezeit{kHauptprogramm, "Wartezeit", 0, 0, 60};
// An unknown unit counts the waiting time in minutes, the shortest.
constexpr IntSetting WartezeitE{kHauptprogramm, "WartezeitE", 0, 0, 2, 0};

constexpr IntSetting Anzahl{kStart, "Anzahl", 0, 0, kIntMax};

// The marker file of the backup folder: section "Main", key "Max" in megabytes.
constexpr const char* kMarkerFile = "Sync.dat";
constexpr IntSetting MarkerMax{"Main", "Max", 1, 1, 1000};

}  // namespace settingkeys

// Every key of Main.sda but the numbered start files, in the order of the sections.
using AnySetting = std::variant<const IntSetting*, const BoolSetting*, const TextSetting*>;
const std::vector<AnySetting>& mainSdaKeys();

// The value held to the key's range.
int32_t clampSetting(const IntSetting& setting, int32_t value);

// Reading with the key's default; folder is the program's folder with its trailing "/".
// A number is held to the key's range, so that every reader acts on the same value.
int32_t readSetting(const IniFile& ini, const IntSetting& setting);
bool readSetting(const IniFile& ini, const BoolSetting& setting);
std::string readSetting(const IniFile& ini, const TextSetting& setting, const std::string& folder);
// The same with a default of the caller's where two readers assume different ones.
std::string readSettingOr(const IniFile& ini, const TextSetting& setting,
                          const std::string& fallback);

// One key as a change of a batch for IniFile::apply.
IniChange settingChange(const IntSetting& setting, int64_t value);
IniChange settingChange(const BoolSetting& setting, bool value);
IniChange settingChange(const TextSetting& setting, const std::string& value);

IniResult writeSetting(IniFile& ini, const IntSetting& setting, int64_t value);
IniResult writeSetting(IniFile& ini, const BoolSetting& setting, bool value);
IniResult writeSetting(IniFile& ini, const TextSetting& setting, const std::string& value);

}  // namespace tandrel
