#include "support/einstellungswerte.h"

#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <functional>
#include <initializer_list>

#include "support/buildinfo.h"
#include "support/fileio.h"
#include "support/settings.h"
#include "support/settingskeys.h"

namespace tandrel {

using namespace settingkeys;

namespace {

constexpr int32_t kHighestPlainLevel = 7;
constexpr int32_t kLongestHaltezeit = 10;  // seconds

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

int32_t readClamped(const IniFile& ini, const IntSetting& setting) {
    return clampSetting(setting, readSetting(ini, setting));
}

// The engine moves nothing into an empty or relative backup folder; "/" would be the root.
IniResult checkBackupFolder(const std::string& text) {
    if (!text.empty() && text.front() == '/') return {};
    return {false, "Das Verzeichnis für die Sicherheitskopie \"" + text +
                       "\" ist kein absoluter Pfad; es wurde nichts angelegt."};
}

// Creates every missing level of the backup folder, logging each one.
IniResult createBackupFolder(const std::string& folder, LogWriter& log) {
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash + 1);
        FileInfo info;
        if (statPath(level, info) == PathState::Exists) continue;
        const int error = createFolder(level);
        if (error == EEXIST) continue;
        if (error != 0)
            return {false,
                    "Kann Verzeichnis nicht anlegen: " + level + " (" + errorText(error) + ")"};
        log.MainLog(9, "Vergl: Verzeichnis angelegt:" + level);
    }
    return {};
}

IniResult writeMarkerFile(const std::string& backupFolder, int32_t megabytes) {
    IniFile marker(markerFilePath(backupFolder));
    return writeSetting(marker, MarkerMax, megabytes);
}

IniResult deleteMarkerFile(const std::string& backupFolder) {
    if (!checkBackupFolder(backupFolder)) return {};
    const std::string marker = markerFilePath(backupFolder);
    FileInfo info;
    if (statPath(marker, info) != PathState::Exists) return {};
    setPermissions(marker, info.mode | S_IWUSR);
    if (const int error = deleteFile(marker); error != 0 && error != ENOENT)
        return {false, "Kann Datei nicht löschen: " + marker + " (" + errorText(error) + ")"};
    return {};
}

IniResult prepareBackupFolder(const EinstellungenWerte& w, LogWriter& log) {
    if (w.Loeschen != 3) return deleteMarkerFile(w.SLVerz);
    if (IniResult r = checkBackupFolder(w.SLVerz); !r) return r;
    if (IniResult r = createBackupFolder(withSlash(w.SLVerz), log); !r) return r;
    return writeMarkerFile(w.SLVerz, w.SLVAnz);
}

}  // namespace

int32_t highestLogLevel(const std::string& buildTag) {
    return buildTag == kDebugBuildTag ? LLev.high : kHighestPlainLevel;
}

std::string markerFilePath(const std::string& backupFolder) {
    return withSlash(backupFolder) + kMarkerFile;
}

void loadEinstellungen(const std::string& folder, const std::string& buildTag,
                       EinstellungenWerte& w) {
    const std::string home = withSlash(folder);
    const IniFile ini(settingsPath(home));
    readSetting(ini, Version);
    w.Datei = readSettingOr(ini, LDat, home + kDialogLogName);
    w.LogLev = std::min(readClamped(ini, LLev), highestLogLevel(buildTag));
    w.LogWarn = readSetting(ini, LWarn);
    w.Logrotieren = readClamped(ini, LArt);
    w.LogAnz = readClamped(ini, LAnz);
    w.DPosition = readClamped(ini, PosS);
    w.HintShow = readSetting(ini, Hint);
    w.WNein = readSetting(ini, Warnungen);
    w.FNein = readSetting(ini, Fehler);
    w.AnzahlSyncWert = readClamped(ini, AnzSync);
    if (const int32_t policy = readSetting(ini, Loeschen); policy >= 1 && policy <= 3)
        w.Loeschen = policy;
    w.SLVerz = readSetting(ini, LoeschenWohin, home);
    w.Boot = readSetting(ini, Boot);
    w.ZeitBoot = readClamped(ini, BootZeit);
    w.Time = readSetting(ini, Zeit);
    w.Idle = readSetting(ini, Idle);
    w.ZeitLeerlauf = readClamped(ini, IdleZeit);
    w.Shutdown = readSetting(ini, Shut);
    w.ZeitShut = std::clamp(haltezeitSeconds(readSetting(ini, Haltezeit)), 0, kLongestHaltezeit);
    w.ZeitWarte = readClamped(ini, Wartezeit);
    w.EinheitWarte = readClamped(ini, WartezeitE);
    w.Dateiablage = readClamped(ini, SyncDirData);
    w.SyncVerz = readSettingOr(ini, SyncDir, home);
    w.SSync = readSetting(ini, SofortSync);
}

IniResult saveEinstellungen(const std::string& folder, const EinstellungenWerte& w,
                            LogWriter& log) {
    IniFile ini(settingsPath(folder));
    for (const auto& write : std::initializer_list<std::function<IniResult()>>{
             [&] { return writeSetting(ini, Version, 1); },
             [&] { return writeSetting(ini, PosS, w.DPosition); },
             [&] { return writeSetting(ini, SyncDirData, w.Dateiablage); },
             [&] { return writeSetting(ini, SyncDir, w.SyncVerz); },
             [&] { return writeSetting(ini, SofortSync, w.SSync); },
             [&] { return writeSetting(ini, LDat, w.Datei); },
             [&] { return writeSetting(ini, LLev, w.LogLev); },
             [&] { return writeSetting(ini, Warnungen, w.WNein); },
             [&] { return writeSetting(ini, Fehler, w.FNein); },
             [&] { return writeSetting(ini, Hint, w.HintShow); },
             [&] { return writeSetting(ini, LWarn, w.LogWarn); },
             [&] { return writeSetting(ini, LArt, w.Logrotieren); },
             [&] { return writeSetting(ini, LAnz, w.LogAnz); },
             [&] { return writeSetting(ini, Loeschen, w.Loeschen); },
             [&] { return writeSetting(ini, LoeschenWohin, w.SLVerz); },
             [&] { return writeSetting(ini, AnzSync, w.AnzahlSyncWert); },
             [&] { return writeSetting(ini, Boot, w.Boot); },
             [&] { return writeSetting(ini, Zeit, w.Time); },
             [&] { return writeSetting(ini, Idle, w.Idle); },
             [&] { return writeSetting(ini, Shut, w.Shutdown); },
             [&] { return writeSetting(ini, BootZeit, w.ZeitBoot); },
             [&] { return writeSetting(ini, IdleZeit, w.ZeitLeerlauf); },
             [&] { return writeSetting(ini, Haltezeit, haltezeitMilliseconds(w.ZeitShut)); },
             [&] { return writeSetting(ini, Wartezeit, w.ZeitWarte); },
             [&] { return writeSetting(ini, WartezeitE, w.EinheitWarte); },
         }) {
        if (IniResult r = write(); !r) return r;
    }
    return prepareBackupFolder(w, log);
}

}  // namespace tandrel
