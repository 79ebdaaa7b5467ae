#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/inifile.h"
#include "support/programfolder.h"
#include "support/startfiles.h"

namespace tandrel {

// The one settings file: the program's folder + "Main.sda".
std::string settingsPath(const std::string& folder);

// The log writer's keys of section "Allgemein".
struct LogSettings {
    // Missing: the log writer and the settings dialog each assume a file of their own.
    std::optional<std::string> LDat;
    int32_t LLev = 0;
    bool LWarn = true;
    int32_t LArt = 0;
    int32_t LAnz = 0;
    int32_t MaxP = 0;
};

// What the runs, the dispatcher, the triggers and the shutdown hold act on.
struct RunSettings {
    bool WarnungZeigen = true;  // dispensable warnings are shown: "Warnungen" is off
    bool FehlerZeigen = true;   // error messages on failed file access are shown: "Fehler" is off
    int8_t LoeschArt = 1;
    std::string LoeschVerz;
    int8_t AnzahlSyncWert = 1;
    bool BootOK = true;
    bool TimeOK = true;
    bool ShutdownOK = true;
    bool MeldungenAn = true;  // notify of runs with failures while the window is hidden
    int32_t ZeitBootWert = 5;
    bool HintAn = true;
    int32_t Haltezeit = 1;  // milliseconds, the interval of the shutdown hold timer
    double WarteZeit = 0;   // days
};

// Window geometry as the main window reads it at start-up.
struct WindowGeometry {
    int32_t Hoehe = 400;
    int32_t Breite = 427;
    int32_t PosS = 0;
    int32_t PosY = 0;
    int32_t PosX = 0;
};

// Everything Main.sda holds, every number held to its key's range, so that the desktop
// program, its settings dialog and the command line act on the same values.
struct MainSettings {
    LogSettings Log;
    RunSettings Run;
    WindowGeometry Geometry;
    int32_t PosS = 0;  // section "Form": the settings dialog's choice, not the main window's
    int32_t SyncDirData = 0;
    std::optional<std::string> SyncDir;  // missing: each reader assumes a folder of its own
    bool SofortSync = true;
    bool Idle = true;      // shown and stored; nothing acts on it
    int32_t IdleZeit = 5;  // shown and stored; nothing acts on it
    int32_t Wartezeit = 0;
    int32_t WartezeitE = 0;
    // The start files "Vorgang n Datei" for n from 1 to "Anzahl", in order of n; gaps and
    // entries above "Anzahl" are left out, empty paths stay in for the caller to skip.
    std::vector<std::string> StartFiles;
};

// Reads Main.sda of the settings folder at once; the backup folder's default lies in the
// data folder. A file that is there but cannot be read gives every
// default and the reason: its settings are unknown, and nobody may act on them as if they
// were the defaults.
IniResult readMainSettings(const ProgramPlaces& places, MainSettings& settings);

// The geometry alone, for the main window.
WindowGeometry readWindowGeometry(const std::string& folder);

// The writes at program end, in one replace of the file; SyncDir only when "SyncDirData"
// reads 2.
IniResult writeProgramEnd(const std::string& folder, const WindowGeometry& geometry,
                          const std::string& syncDir);

// "Haltezeit" as the settings dialog shows and stores it.
int32_t haltezeitSeconds(int32_t milliseconds);
int32_t haltezeitMilliseconds(int32_t seconds);

}  // namespace tandrel
