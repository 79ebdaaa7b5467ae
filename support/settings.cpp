#include "support/settings.h"

#include <strings.h>

#include <algorithm>
#include <map>

namespace tandrel {
namespace {

constexpr const char* kAllgemein = "Allgemein";
constexpr const char* kData = "Data";
constexpr const char* kHaupt = "Hauptprogramm";
constexpr const char* kFormExe = "FormExe";
constexpr const char* kStart = "Start";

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
    ini.readInteger(kAllgemein, "Version", 1);
    s.WarnungZeigen = ini.readBool(kData, "Warnungen", false);
    s.FehlerZeigen = ini.readBool(kData, "Fehler", false);
    if (ini.readInteger(kData, "SyncDirData", 0) > 0)
        s.SyncDir = ini.readString(kData, "SyncDir", s.SyncDir);
    s.LoeschArt = static_cast<int8_t>(ini.readInteger(kData, "Loeschen", 1));
    s.LoeschVerz = ini.readString(kData, "LoeschenWohin", withSlash(folder) + "Loesch");
    s.AnzahlSyncWert = static_cast<int8_t>(ini.readInteger(kData, "AnzSync", 1));
    s.BootOK = ini.readBool(kHaupt, "Boot", true);
    s.TimeOK = ini.readBool(kHaupt, "Zeit", true);
    s.IdleOK = ini.readBool(kHaupt, "Idle", true);
    s.ShutdownOK = ini.readBool(kHaupt, "Shut", true);
    s.ZeitBootWert = ini.readInteger(kHaupt, "BootZeit", 5);
    s.ZeitLeerlaufWert = ini.readInteger(kHaupt, "IdleZeit", 5);
    s.HintAn = ini.readBool(kAllgemein, "Hint", true);
    s.Haltezeit = ini.readInteger(kHaupt, "Haltezeit", 1);
    const double wartezeit = ini.readInteger(kHaupt, "Wartezeit", 0);
    switch (ini.readInteger(kHaupt, "WartezeitE", 0)) {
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
    g.Hoehe = ini.readInteger(kFormExe, "Hoehe", 400);
    g.Breite = ini.readInteger(kFormExe, "Breite", 427);
    g.PosS = ini.readInteger(kFormExe, "PosS", 0);
    if (g.PosS == 1) {
        g.PosY = ini.readInteger(kFormExe, "PosY", 0);
        g.PosX = ini.readInteger(kFormExe, "PosX", 0);
    }
    return g;
}

int32_t readHaltezeit(const std::string& folder) {
    return IniFile(settingsPath(folder)).readInteger(kHaupt, "Haltezeit", 1);
}

std::vector<std::string> readStartFiles(const std::string& folder) {
    const IniFile ini(settingsPath(folder));
    const int32_t count = ini.readInteger(kStart, "Anzahl", 0);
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
    if (IniResult r = ini.writeInteger(kStart, "Anzahl", 0); !r) return r;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (IniResult r = ini.writeString(kStart, startKey(i + 1), paths[i]); !r) return r;
    }
    return ini.writeInteger(kStart, "Anzahl", static_cast<int64_t>(paths.size()));
}

IniResult writeProgramEnd(const std::string& folder, const WindowGeometry& geometry,
                          const std::string& syncDir) {
    IniFile ini(settingsPath(folder));
    if (IniResult r = ini.writeInteger(kAllgemein, "Version", 1); !r) return r;
    if (IniResult r = ini.writeInteger(kFormExe, "Hoehe", geometry.Hoehe); !r) return r;
    if (IniResult r = ini.writeInteger(kFormExe, "Breite", geometry.Breite); !r) return r;
    if (IniResult r = ini.writeInteger(kFormExe, "PosY", geometry.PosY); !r) return r;
    if (IniResult r = ini.writeInteger(kFormExe, "PosX", geometry.PosX); !r) return r;
    if (ini.readInteger(kData, "SyncDirData", 0) == 2)
        return ini.writeString(kData, "SyncDir", syncDir);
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
