/*
 * Carries the program's settings between the settings file and the values a dialog edits, and
 * brings the backup folder into line with them. loadEinstellungen fills EinstellungenWerte from
 * the main settings, and saveEinstellungen writes those values back in one list of changes.
 * prepareBackupFolder works on the disk instead: it creates the folder and its marker file, or
 * removes the marker when the chosen way of deleting needs none. Failures come back as an
 * IniResult, mostly with a German text for the user.
 */
#include "support/einstellungswerte.h"

#include <sys/stat.h>

#include <cerrno>

#include <algorithm>

#include "support/buildinfo.h"
#include "support/fileio.h"
#include "support/settings.h"
#include "support/settingskeys.h"

namespace tandrel {

using namespace settingkeys;

namespace {

constexpr int32_t kHighestPlainLevel = 7;

// An empty folder becomes "/", so checkBackupFolder has to see the text before this function does.
std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The engine moves nothing into an empty or relative backup folder; "/" would be the root.
IniResult checkBackupFolder(const std::string& text) {
    if (!text.empty() && text.front() == '/') return {};
    return {false, "Das Verzeichnis für die Sicherheitskopie \"" + text +
                       "\" ist kein absoluter Pfad; es wurde nichts angelegt."};
}

// Creates every missing level of the backup folder, logging each one.
IniResult createBackupFolder(const std::string& folder, LogWriter& log) {
    // Each slash after the root ends one level: "/a/b/" creates "/a/" and then "/a/b/". Without
    // the closing slash the last level would be left out, so callers pass the folder through
    // withSlash.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash + 1);
        FileInfo info;
        if (statPath(level, info) == PathState::Exists) continue;
        const int error = createFolder(level);
        // The folder may have appeared since statPath looked; it counts as present and is not
        // logged as created.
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
    // A folder that could never have been set up holds no marker to delete, so an empty or
    // relative path is a success here, not an error.
    if (!checkBackupFolder(backupFolder)) return {};
    const std::string marker = markerFilePath(backupFolder);
    FileInfo info;
    if (statPath(marker, info) != PathState::Exists) return {};
    setPermissions(marker, info.mode | S_IWUSR);
    // A marker that vanished after the check above is as good as deleted.
    if (const int error = deleteFile(marker); error != 0 && error != ENOENT)
        return {false, "Kann Datei nicht löschen: " + marker + " (" + errorText(error) + ")"};
    return {};
}

}  // namespace

int32_t highestLogLevel(const std::string& buildTag) {
    return buildTag == kDebugBuildTag ? LLev.high : kHighestPlainLevel;
}

// "/b" and "/b/" give the same marker path, so callers need not add the slash.
std::string markerFilePath(const std::string& backupFolder) {
    return withSlash(backupFolder) + kMarkerFile;
}

IniResult loadEinstellungen(const ProgramPlaces& places, const std::string& buildTag,
                            EinstellungenWerte& w) {
    MainSettings s;
    // The result is only returned at the end, so w is filled from s even when reading reports a
    // failure.
    const IniResult read = readMainSettings(places, s);
    // The dialog shows the file the log writer really uses, so that an untouched OK keeps it.
    w.Datei = s.Log.LDat.value_or(withSlash(places.state) + settingkeys::LDat.fallbackName);
    // A stored level 9 is shown as 7 unless the build is a debug one. Saving the loaded values
    // then writes the lowered level.
    w.LogLev = std::min(s.Log.LLev, highestLogLevel(buildTag));
    w.LogWarn = s.Log.LWarn;
    w.Logrotieren = s.Log.LArt;
    w.LogAnz = s.Log.LAnz;
    w.DPosition = s.PosS;
    w.HintShow = s.Run.HintAn;
    // The dialog's values are the negated form, "do not show". saveEinstellungen hands WNein and
    // FNein on as they are, without turning them back.
    w.WNein = !s.Run.WarnungZeigen;
    w.FNein = !s.Run.FehlerZeigen;
    w.AnzahlSyncWert = s.Run.AnzahlSyncWert;
    w.Loeschen = s.Run.LoeschArt;
    w.SLVerz = s.Run.LoeschVerz;
    w.Boot = s.Run.BootOK;
    w.ZeitBoot = s.Run.ZeitBootWert;
    w.Time = s.Run.TimeOK;
    w.Idle = s.Idle;
    w.ZeitLeerlauf = s.IdleZeit;
    w.Shutdown = s.Run.ShutdownOK;
    // The dialog holds this time in seconds; saveEinstellungen converts it back with
    // haltezeitMilliseconds, so both calls must change together.
    w.ZeitShut = haltezeitSeconds(s.Run.Haltezeit);
    w.ZeitWarte = s.Wartezeit;
    w.EinheitWarte = s.WartezeitE;
    w.Dateiablage = s.SyncDirData;
    // Without a stored folder the default one is shown, and saving then writes it out as an
    // explicit setting.
    w.SyncVerz = s.SyncDir.value_or(places.jobs);
    w.SSync = s.SofortSync;
    w.Meldungen = s.Run.MeldungenAn;
    return read;
}

// The keys in the order the dialog has always written them.
IniResult saveEinstellungen(const std::string& folder, const EinstellungenWerte& w) {
    // Some keys and fields differ in name: Time is stored under Zeit, ZeitBoot under BootZeit,
    // ZeitLeerlauf under IdleZeit and ZeitWarte under Wartezeit.
    return IniFile(settingsPath(folder))
        .apply({
            settingChange(Version, 1),
            settingChange(PosS, w.DPosition),
            settingChange(SyncDirData, w.Dateiablage),
            settingChange(SyncDir, w.SyncVerz),
            settingChange(SofortSync, w.SSync),
            settingChange(LDat, w.Datei),
            settingChange(LLev, w.LogLev),
            settingChange(Warnungen, w.WNein),
            settingChange(Fehler, w.FNein),
            settingChange(Hint, w.HintShow),
            settingChange(LWarn, w.LogWarn),
            settingChange(LArt, w.Logrotieren),
            settingChange(LAnz, w.LogAnz),
            settingChange(Loeschen, w.Loeschen),
            settingChange(LoeschenWohin, w.SLVerz),
            settingChange(AnzSync, w.AnzahlSyncWert),
            settingChange(Boot, w.Boot),
            settingChange(Zeit, w.Time),
            settingChange(Idle, w.Idle),
            settingChange(Shut, w.Shutdown),
            settingChange(BootZeit, w.ZeitBoot),
            settingChange(IdleZeit, w.ZeitLeerlauf),
            settingChange(Haltezeit, haltezeitMilliseconds(w.ZeitShut)),
            settingChange(Wartezeit, w.ZeitWarte),
            settingChange(WartezeitE, w.EinheitWarte),
            settingChange(Meldungen, w.Meldungen),
        });
}

IniResult prepareBackupFolder(const EinstellungenWerte& w, LogWriter& log) {
    // Only the value 3 uses the backup folder. With any other, just the marker file goes; the
    // folder and its other contents stay.
    if (w.Loeschen != 3) return deleteMarkerFile(w.SLVerz);
    if (IniResult r = checkBackupFolder(w.SLVerz); !r) return r;
    // The folder must exist before the marker can be written into it, and the path check comes
    // first because withSlash would turn an empty path into the root. SLVAnz goes into the marker
    // file, not into the main settings.
    if (IniResult r = createBackupFolder(withSlash(w.SLVerz), log); !r) return r;
    return writeMarkerFile(w.SLVerz, w.SLVAnz);
}

}  // namespace tandrel
