#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "engine/progressdisplay.h"
#include "engine/textwidth.h"
#include "engine/vergleiche.h"
#include "jobs/display.h"
#include "jobs/model.h"
#include "jobs/queue.h"
#include "jobs/sessionend.h"
#include "support/clock.h"
#include "support/dialogs.h"
#include "support/displaylock.h"
#include "support/inifile.h"
#include "support/logwriter.h"
#include "support/mainthread.h"
#include "support/settings.h"
#include "support/timer.h"

namespace tandrel {

// What the core needs from outside; everything here outlives the core.
struct CoreContext {
    RunContext run;  // what the runs get; the core logs, locks and asks through it too
    Display& display;
    SessionEnd& session;
    Timer& Timer1;         // start phase
    Timer& Timer2;         // shutdown hold time
    Timer& VorgangsTimer;  // time points
};

// The logic of the main window: the loaded job files, the execution queue and its
// dispatcher, start-up, the time triggers and the interception of the session's end.
// Everything runs on the main thread; the windows only draw it and forward their events.
class TandrelCore {
public:
    static constexpr int8_t kMaxDateiVersion = 2;

    explicit TandrelCore(const CoreContext& context);
    TandrelCore(const TandrelCore&) = delete;
    TandrelCore& operator=(const TandrelCore&) = delete;

    // Start-up and the job-file list.
    void FormCreate(bool bootArgument);
    void Timer1Timer();
    void FileOpen();
    void openJobFile(const std::string& path);
    void VorgangLoeschenClick();
    IniResult FileSave();
    // Reads the run settings from Main.sda and gives the hold timer its interval; says so
    // when the file is there but cannot be read.
    void IniLesen();

    // Job files.
    TVorgangsliste& addJobFile(const std::string& path);
    void oeffnen(TVorgangsliste& file);

    // Queue and dispatcher.
    void Auftraganhaengen(TVergleichThread* Auftrag, bool ZwangOK);
    void AuftraegePruefen();
    void AuftragBeendet(Vergleiche& Sender);
    void SyncAllow();

    // Time points and manual runs.
    void VorgangsTimerTimer();
    void SyncNowAllClick();
    void SyncNowVorgangClick();
    void SyncNowAuftragClick();

    // The end of the session; true lets it go on.
    bool WMQueryEndSession();
    void Timer2Timer();
    void Shutmedown();
    void ShutsofortClick();

    std::list<TVorgangsliste> ErsterVorgang;    // the job-file list, in load order
    Ausfuehrliste ErsterListe;                  // the execution queue
    TVorgangsliste* ErsterVergleich = nullptr;  // the job file whose pairs are shown
    TVorgangsliste* Vorgang = nullptr;          // the job file being loaded
    int8_t AnzahlVergleiche = 0;
    RunSettings Settings;
    bool Bootup = false;
    int32_t Shutdownstatus = 0;
    bool Shutbutton = true;
    int8_t DateiVersion = 0;
    int8_t MaxDateiVersion = kMaxDateiVersion;
    int64_t TimerZeit = 0;
    int StartPosition = 0;  // of the start screen
    int32_t Tag = -1;       // window state: -1 loading, 0 shown, 1 hidden, 2 parked
    WindowGeometry Geometry;
    std::string SyncDir;
    // Why Main.sda could not be read at the last IniLesen; no pair runs while it is set, as
    // its deletion policy and the rest are unknown.
    std::string SettingsError;

private:
    void log(int32_t level, const std::string& text) const;
    void status(int panel, const std::string& text) const;

    void loadProblem(TVorgangsliste& file, const std::string& text);
    void loadPairs(IniFile& ini, TVorgangsliste& file, int32_t anzahl);
    void loadPair(IniFile& ini, TVorgangsliste& file, int32_t n);
    void loadZeitpunkt(const IniFile& ini, TVergleichThread& pair, int32_t n, int32_t k);
    void armVorgangsTimer();
    void writeBack(TVergleichThread& pair, int64_t count);

    bool dispatchOnce();
    void startRun(TVergleichThread& pair);

    void armAt(const TAusfuehrliste& entry);
    TVergleichThread* pairAtRow(int row);
    bool endSessionAsChosen(int& choice);
    TVorgangsliste* jobFileAtRow(int row);
    void startAction(const std::string& text);

    CoreContext ctx_;
};

// Boot mode: the first argument is exactly "Boot".
bool isBootStart(const std::vector<std::string>& arguments);

// The limit of parallel runs for the setting "AnzSync": 1, 2, 4, 8, 127, otherwise 0.
int parallelLimit(int8_t AnzahlSyncWert);

}  // namespace tandrel
