#pragma once

#include <cstdint>
#include <string>

#include "support/inifile.h"
#include "support/logwriter.h"

namespace tandrel {

// What the settings dialog's controls hold, named after them.
struct EinstellungenWerte {
    std::string Datei;   // the log file
    int32_t LogLev = 0;  // item index
    bool LogWarn = true;
    int32_t Logrotieren = 0;  // item index; -1 for a mode typed into the edit field
    int32_t LogAnz = 0;
    int32_t DPosition = 0;
    bool HintShow = true;
    bool WNein = false;
    bool FNein = false;
    int32_t AnzahlSyncWert = 1;
    int32_t Loeschen = 1;  // 1 SLNormal, 2 SLNie, 3 SLVersch
    std::string SLVerz;
    int32_t SLVAnz = 1;  // never loaded: the marker file's "Max" in megabytes
    bool Boot = true;
    int32_t ZeitBoot = 5;
    bool Time = true;
    bool Idle = true;
    int32_t ZeitLeerlauf = 5;
    bool Shutdown = true;
    int32_t ZeitShut = 0;  // seconds
    int32_t ZeitWarte = 0;
    int32_t EinheitWarte = 0;  // 0 minutes, 1 hours, 2 days
    int32_t Dateiablage = 0;   // 0 the job folder, 1 standard folder, 2 the last one
    std::string SyncVerz;
    bool SSync = true;
    bool Meldungen = true;

    bool operator==(const EinstellungenWerte&) const = default;
};

// The highest log level the dialog offers: 9 in a build tagged "Debugversion", else 7.
int32_t highestLogLevel(const std::string& buildTag);

// The controls' values for what Main.sda in folder holds (a file that cannot be read shows
// the defaults, and the result says why). SLVAnz is not in the file and stays as it was.
IniResult loadEinstellungen(const ProgramPlaces& places, const std::string& buildTag,
                            EinstellungenWerte& werte);

// Writes every key of the dialog into folder + "Main.sda" in one replace: all or none. The
// message names the file and the reason.
IniResult saveEinstellungen(const std::string& folder, const EinstellungenWerte& werte);

// After the keys: creates the backup folder and its marker file (policy 3) or deletes the
// marker file (the other policies). The message names the file or folder and the reason.
IniResult prepareBackupFolder(const EinstellungenWerte& werte, LogWriter& log);

// The backup folder's marker file: the folder text, a "/" added when missing, + "Sync.dat".
std::string markerFilePath(const std::string& backupFolder);

}  // namespace tandrel
