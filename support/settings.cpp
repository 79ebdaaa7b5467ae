#include "support/settings.h"

#include <strings.h>

#include <algorithm>
#include <map>

#include "support/settingskeys.h"

namespace tandrel {

using namespace settingkeys;

namespace {

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string startKey(size_t n) {
    return "Vorgang " + std::to_string(n) + " Datei";
}

// n of a key "Vorgang n Datei", or 0.
long startKeyNumber(const std::string& key) {
    const std::string head = "vorgang ";
    const std::string tail = " datei";
    if (key.size() <= head.size() + tail.size()) return 0;
    if (strncasecmp(key.c_str(), head.c_str(), head.size()) != 0) return 0;
    if (strcasecmp(key.c_str() + key.size() - tail.size(), tail.c_str()) != 0) return 0;
    const std::string digits = key.substr(head.size(), key.size() - head.size() - tail.size());
    int32_t n = 0;
    // Only the exact key "Vorgang 1 Datei" names the first entry, not "Vorgang 01 Datei".
    if (digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    if (!parseIniInteger(digits, n)) return 0;
    return n;
}

}  // namespace

std::string settingsPath(const std::string& folder) {
    return withSlash(folder) + "Main.sda";
}

IniResult IniLesen(const std::string& folder, RunSettings& s) {
    const IniFile ini(settingsPath(folder));
    if (!ini.readError().empty()) return {false, ini.readError()};
    readSetting(ini, Version);
    s.WarnungZeigen = readSetting(ini, Warnungen);
    s.FehlerZeigen = readSetting(ini, Fehler);
    if (readSetting(ini, SyncDirData) > 0) s.SyncDir = readSettingOr(ini, SyncDir, s.SyncDir);
    s.LoeschArt = static_cast<int8_t>(readSetting(ini, Loeschen));
    s.LoeschVerz = readSetting(ini, LoeschenWohin, withSlash(folder));
    s.AnzahlSyncWert = static_cast<int8_t>(readSetting(ini, AnzSync));
    s.BootOK = readSetting(ini, Boot);
    s.TimeOK = readSetting(ini, Zeit);
    s.IdleOK = readSetting(ini, Idle);
    s.ShutdownOK = readSetting(ini, Shut);
    s.ZeitBootWert = readSetting(ini, BootZeit);
    s.ZeitLeerlaufWert = readSetting(ini, IdleZeit);
    s.HintAn = readSetting(ini, Hint);
    s.Haltezeit = readSetting(ini, Haltezeit);
    const double wartezeit = readSetting(ini, Wartezeit);
    switch (readSetting(ini, WartezeitE)) {
        case 0:
            s.WarteZeit = wartezeit / 1440;
            break;
        case 1:
            s.WarteZeit = wartezeit / 24;
            break;
        case 2:
            s.WarteZeit = wartezeit;
            break;
        default:
            break;
    }
    return {};
}

WindowGeometry readWindowGeometry(const std::string& folder) {
    const IniFile ini(settingsPath(folder));
    WindowGeometry g;
    g.Hoehe = readSetting(ini, Hoehe);
    g.Breite = readSetting(ini, Breite);
    g.PosS = readSetting(ini, PosSExe);
    if (g.PosS == 1) {
        g.PosY = readSetting(ini, PosY);
        g.PosX = readSetting(ini, PosX);
    }
    return g;
}

int32_t readHaltezeit(const std::string& folder) {
    return readSetting(IniFile(settingsPath(folder)), Haltezeit);
}

std::vector<std::string> readStartFiles(const std::string& folder) {
    const IniFile ini(settingsPath(folder));
    const int32_t count = readSetting(ini, Anzahl);
    // Looked up by the keys present, so a count far above them costs nothing.
    std::map<long, std::string> found;
    for (const std::string& key : ini.keys(kStart)) {
        const long n = startKeyNumber(key);
        if (n >= 1 && n <= count && !found.count(n))
            found.emplace(n, ini.readString(kStart, key, ""));
    }
    std::vector<std::string> paths;
    for (auto& [n, path] : found) paths.push_back(std::move(path));
    return paths;
}

IniResult writeStartFiles(const std::string& folder, const std::vector<std::string>& paths) {
    IniFile ini(settingsPath(folder));
    if (IniResult r = ini.eraseSection(kStart); !r) return r;
    if (IniResult r = writeSetting(ini, Anzahl, 0); !r) return r;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (IniResult r = ini.writeString(kStart, startKey(i + 1), paths[i]); !r) return r;
    }
    return writeSetting(ini, Anzahl, static_cast<int64_t>(paths.size()));
}

IniResult writeProgramEnd(const std::string& folder, const WindowGeometry& geometry,
                          const std::string& syncDir) {
    IniFile ini(settingsPath(folder));
    if (IniResult r = writeSetting(ini, Version, 1); !r) return r;
    if (IniResult r = writeSetting(ini, Hoehe, geometry.Hoehe); !r) return r;
    if (IniResult r = writeSetting(ini, Breite, geometry.Breite); !r) return r;
    if (IniResult r = writeSetting(ini, PosY, geometry.PosY); !r) return r;
    if (IniResult r = writeSetting(ini, PosX, geometry.PosX); !r) return r;
    if (readSetting(ini, SyncDirData) == 2) return writeSetting(ini, SyncDir, syncDir);
    return {};
}

int32_t haltezeitSeconds(int32_t milliseconds) {
    return milliseconds / 1000;
}

int32_t haltezeitMilliseconds(int32_t seconds) {
    // Never 0 or less, and no overflow for a value the dialog would not offer.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{seconds} * 1000 + 1, 1, INT32_MAX));
}

}  // namespace tandrel
