/*
 * Applies the key descriptions to an IniFile: reads fall back to the key's default and hold
 * numbers to its range, while writes turn a value into an IniChange. The writeSetting overloads
 * apply one such change at once; a caller with several keys collects settingChange results and
 * applies them together.
 */
#include "support/settingskeys.h"

#include <algorithm>

namespace tandrel {

const std::vector<AnySetting>& mainSdaKeys() {
    using namespace settingkeys;
    // The keys are constexpr objects with internal linkage, so these addresses differ from those
    // other source files see; compare section and key, not pointers.
    static const std::vector<AnySetting> keys = {
        &Version,     &LDat,      &LLev,       &LWarn,     &LArt,    &LAnz,     &Hint,
        &MaxP,        &PosS,      &Hoehe,      &Breite,    &PosSExe, &PosY,     &PosX,
        &SyncDirData, &SyncDir,   &SofortSync, &Warnungen, &Fehler,  &Loeschen, &LoeschenWohin,
        &AnzSync,     &Boot,      &Zeit,       &Idle,      &Shut,    &BootZeit, &IdleZeit,
        &Haltezeit,   &Wartezeit, &WartezeitE, &Anzahl,
    };
    return keys;
}

// AnzSync 9 reads as 5, the nearest, but Loeschen 9 reads as its beyond value 2, not 3. kNearest
// is INT32_MIN, so that number cannot serve as a beyond value.
int32_t clampSetting(const IntSetting& setting, int32_t value) {
    if (value >= setting.low && value <= setting.high) return value;
    if (setting.beyond != IntSetting::kNearest) return setting.beyond;
    return std::clamp(value, setting.low, setting.high);
}

int32_t readSetting(const IniFile& ini, const IntSetting& setting) {
    return clampSetting(setting, ini.readInteger(setting.section, setting.key, setting.fallback));
}

bool readSetting(const IniFile& ini, const BoolSetting& setting) {
    return ini.readBool(setting.section, setting.key, setting.fallback);
}

std::string readSetting(const IniFile& ini, const TextSetting& setting, const std::string& folder) {
    return readSettingOr(ini, setting, folder + setting.fallbackName);
}

std::string readSettingOr(const IniFile& ini, const TextSetting& setting,
                          const std::string& fallback) {
    return ini.readString(setting.section, setting.key, fallback);
}

// The value is written as given, without the range; clampSetting meets it only at the next read.
IniChange settingChange(const IntSetting& setting, int64_t value) {
    return {setting.section, setting.key, std::to_string(value)};
}

IniChange settingChange(const BoolSetting& setting, bool value) {
    return {setting.section, setting.key, value ? "1" : "0"};
}

IniChange settingChange(const TextSetting& setting, const std::string& value) {
    return {setting.section, setting.key, value};
}

IniResult writeSetting(IniFile& ini, const IntSetting& setting, int64_t value) {
    return ini.apply({settingChange(setting, value)});
}

IniResult writeSetting(IniFile& ini, const BoolSetting& setting, bool value) {
    return ini.apply({settingChange(setting, value)});
}

IniResult writeSetting(IniFile& ini, const TextSetting& setting, const std::string& value) {
    return ini.apply({settingChange(setting, value)});
}

}  // namespace tandrel
