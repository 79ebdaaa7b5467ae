#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/inifile.h"
#include "support/programfolder.h"

namespace tandrel {

// The one settings file: the program's folder + "Main.sda".
std::string settingsPath(const std::string& folder);

// What IniLesen reads for the runs, the dispatcher, the triggers and the shutdown hold.
struct RunSettings {
    bool WarnungZeigen = false;  // true: dispensable warnings are suppressed
    bool FehlerZeigen = false;   // true: error messages on failed file access are suppressed
    std::string SyncDir;
    int8_t LoeschArt = 1;
    std::string LoeschVerz;
    int8_t AnzahlSyncWert = 1;
    bool BootOK = true;
    bool TimeOK = true;
    bool IdleOK = true;
    bool ShutdownOK = true;
    int32_t ZeitBootWert = 5;
    int32_t ZeitLeerlaufWert = 5;
    bool HintAn = true;
    int32_t Haltezeit = 1;  // milliseconds, the interval of the shutdown hold timer
    double WarteZeit = 0;   // days
};

// Reads the run settings from folder + "Main.sda". SyncDir and WarteZeit keep their
// current values where the file says to. A file that is there but cannot be read changes
// nothing and gives the reason: its settings are unknown, not the defaults.
IniResult IniLesen(const std::string& folder, RunSettings& settings);

// Window geometry as the main window reads it at start-up.
struct WindowGeometry {
    int32_t Hoehe = 400;
    int32_t Breite = 427;
    int32_t PosS = 0;
    int32_t PosY = 0;
    int32_t PosX = 0;
};
WindowGeometry readWindowGeometry(const std::string& folder);
int32_t readHaltezeit(const std::string& folder);

// The start files "Vorgang n Datei" for n from 1 to "Anzahl", in order of n; gaps and
// entries above "Anzahl" are left out, empty paths stay in for the caller to skip.
std::vector<std::string> readStartFiles(const std::string& folder);
// Erases section "Start", writes "Anzahl" 0, the paths, then "Anzahl" the count; stops at
// the first refused write.
IniResult writeStartFiles(const std::string& folder, const std::vector<std::string>& paths);

// The writes at program end; SyncDir only when "SyncDirData" reads 2.
IniResult writeProgramEnd(const std::string& folder, const WindowGeometry& geometry,
                          const std::string& syncDir);

// "Haltezeit" as the settings dialog shows and stores it.
int32_t haltezeitSeconds(int32_t milliseconds);
int32_t haltezeitMilliseconds(int32_t seconds);

}  // namespace tandrel
