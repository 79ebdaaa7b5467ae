/*
 * Loads Main.sda into the settings structs and writes back the window geometry and, depending on a
 * key, the last folder at program end. The key descriptions in settingkeys supply names, defaults
 * and ranges, and readSetting applies them. readMainSettings opens the file once and hands the
 * same IniFile to the helper for each part, so all parts come from one reading.
 */
#include "support/settings.h"

#include <algorithm>

#include "support/settingskeys.h"

namespace tandrel {

using namespace settingkeys;

namespace {

// An empty folder becomes "/".
std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// No value holds a line break, so that default tells a missing key from an empty value.
std::optional<std::string> readText(const IniFile& ini, const TextSetting& setting) {
    if (ini.readString(setting.section, setting.key, "\n") == "\n") return std::nullopt;
    return ini.readString(setting.section, setting.key, "");
}

LogSettings readLogSettings(const IniFile& ini) {
    LogSettings s;
    s.LDat = readText(ini, LDat);
    s.LLev = readSetting(ini, LLev);
    s.LWarn = readSetting(ini, LWarn);
    s.LArt = readSetting(ini, LArt);
    s.LAnz = readSetting(ini, LAnz);
    s.MaxP = readSetting(ini, MaxP);
    return s;
}

// "Wartezeit" in days by its unit "WartezeitE": minutes, hours or days.
double waitingDays(int32_t wartezeit, int32_t unit) {
    // unit indexes kPerDay unchecked, so it must come from readSetting, which holds it to 0 to 2.
    // A waiting time of 12 gives 0.5 days in hours and about 0.0083 in minutes.
    static_assert(WartezeitE.low == 0 && WartezeitE.high == 2);
    constexpr double kPerDay[] = {1440, 24, 1};
    return wartezeit / kPerDay[unit];
}

RunSettings readRunSettings(const IniFile& ini, const std::string& folder) {
    RunSettings s;
    s.WarnungZeigen = !readSetting(ini, Warnungen);
    s.FehlerZeigen = !readSetting(ini, Fehler);
    // The casts to int8_t lose nothing, as the keys' ranges end at 3 and 5.
    s.LoeschArt = static_cast<int8_t>(readSetting(ini, Loeschen));
    s.LoeschVerz = readSetting(ini, LoeschenWohin, folder);
    s.AnzahlSyncWert = static_cast<int8_t>(readSetting(ini, AnzSync));
    s.BootOK = readSetting(ini, Boot);
    s.TimeOK = readSetting(ini, Zeit);
    s.ShutdownOK = readSetting(ini, Shut);
    s.MeldungenAn = readSetting(ini, Meldungen);
    s.ZeitBootWert = readSetting(ini, BootZeit);
    s.HintAn = readSetting(ini, Hint);
    s.Haltezeit = readSetting(ini, Haltezeit);
    s.WarteZeit = waitingDays(readSetting(ini, Wartezeit), readSetting(ini, WartezeitE));
    return s;
}

WindowGeometry readGeometry(const IniFile& ini) {
    WindowGeometry g;
    g.Hoehe = readSetting(ini, Hoehe);
    g.Breite = readSetting(ini, Breite);
    g.PosS = readSetting(ini, PosSExe);
    // With any other value the stored position is ignored and PosY and PosX stay 0.
    if (g.PosS == 1) {
        g.PosY = readSetting(ini, PosY);
        g.PosX = readSetting(ini, PosX);
    }
    return g;
}

}  // namespace

std::string settingsPath(const std::string& folder) {
    return withSlash(folder) + "Main.sda";
}

IniResult readMainSettings(const ProgramPlaces& places, MainSettings& s) {
    const IniFile ini(settingsPath(places.settings));
    s.Log = readLogSettings(ini);
    s.Run = readRunSettings(ini, withSlash(places.data));
    s.Geometry = readGeometry(ini);
    s.PosS = readSetting(ini, PosS);
    s.SyncDirData = readSetting(ini, SyncDirData);
    s.SyncDir = readText(ini, SyncDir);
    s.SofortSync = readSetting(ini, SofortSync);
    s.Idle = readSetting(ini, Idle);
    s.IdleZeit = readSetting(ini, IdleZeit);
    s.Wartezeit = readSetting(ini, Wartezeit);
    s.WartezeitE = readSetting(ini, WartezeitE);
    s.StartFiles = readStartFiles(ini);
    // Checked last, when s is already overwritten with defaults; the caller has to look at the
    // result before using s.
    if (!ini.readError().empty()) return {false, ini.readError()};
    return {};
}

WindowGeometry readWindowGeometry(const std::string& folder) {
    return readGeometry(IniFile(settingsPath(folder)));
}

// geometry.PosS is not written, so a caller's change to it is not stored.
IniResult writeProgramEnd(const std::string& folder, const WindowGeometry& geometry,
                          const std::string& syncDir) {
    IniFile ini(settingsPath(folder));
    std::vector<IniChange> changes = {
        settingChange(Version, 1),
        settingChange(Hoehe, geometry.Hoehe),
        settingChange(Breite, geometry.Breite),
        settingChange(PosY, geometry.PosY),
        settingChange(PosX, geometry.PosX),
    };
    // Asked of the file as loaded, before apply changes it.
    if (readSetting(ini, SyncDirData) == 2) changes.push_back(settingChange(SyncDir, syncDir));
    return ini.apply(changes);
}

// The division drops the 1 that haltezeitMilliseconds adds: 1 reads as 0 seconds, 10001 as 10.
int32_t haltezeitSeconds(int32_t milliseconds) {
    return milliseconds / 1000;
}

// Calculated in 64 bits before the clamp: 3 gives 3001, -5 gives -4999 and is raised to 1, and
// 3000000 is cut to INT32_MAX.
int32_t haltezeitMilliseconds(int32_t seconds) {
    // Never 0 or less, and no overflow for a value the dialog would not offer.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{seconds} * 1000 + 1, 1, INT32_MAX));
}

}  // namespace tandrel
