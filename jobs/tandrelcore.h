#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "engine/progressdisplay.h"
#include "engine/textwidth.h"
#include "engine/vergleiche.h"
#include "jobs/coreobserver.h"
#include "jobs/display.h"
#include "jobs/model.h"
#include "jobs/queue.h"
#include "jobs/sessionend.h"
#include "support/clock.h"
#include "support/dialogs.h"
#include "support/inifile.h"
#include "support/logwriter.h"
#include "support/mainthread.h"
#include "support/settings.h"
#include "support/timer.h"

namespace tandrel {

// What the core needs from outside; everything here outlives the core and, when
// TandrelCore::stopAllRuns did not see every run end, the runs too.
struct CoreContext {
    RunContext run;  // what the runs get; the core logs and asks through it too
    CoreObserver& observer;
    MainDisplay& main;
    StartScreenDisplay& startScreen;
    ShutdownDisplay& shutdown;
    SessionEnd& session;
    Timer& Timer1;         // start phase
    Timer& Timer2;         // shutdown hold time
    Timer& VorgangsTimer;  // time points
};

// The logic of the main window: the loaded job files, the execution queue and its
// dispatcher, start-up, the time triggers and the interception of the session's end.
// The core owns this state: the windows read it through the const accessors, change it only
// through the named operations and learn of every change through the CoreObserver.
//
// Threads and re-entry: every member is called on the main (GUI) thread only. A run's end
// notification reaches the core through MainThread::post. A handler may be re-entered when
// the GUI thread runs queued calls while it is inside a call of the core: a modal dialog (a
// question of the main thread through Dialogs, the exit question, settings, About) delivers
// queued run ends while it is open. The core keeps no iterator into its lists across such a
// call, and a dispatch asked for while one is in progress is done by the one in progress.
// Removing a job file (VorgangLoeschenClick) from inside such a dialog is not allowed: the
// windows take no user command for the main window while a modal dialog is open.
class TandrelCore {
public:
    static constexpr int8_t kMaxDateiVersion = 2;
    // The place a parked window has as far as the end writes are concerned.
    static constexpr int32_t kParked = 10000;
    // How long the end of the program or of the session waits for runs to stop.
    static constexpr std::chrono::milliseconds kStopBound{5000};

    explicit TandrelCore(const CoreContext& context);
    TandrelCore(const TandrelCore&) = delete;
    TandrelCore& operator=(const TandrelCore&) = delete;

    // Start-up and the job-file list.
    void FormCreate(bool bootArgument);
    void Timer1Timer();
    void FileOpen();
    void openJobFile(const std::string& path);
    // Loads a job file and queues all its pairs at once, as a start with a file to sync asks.
    void openJobFileAndSync(const std::string& path);
    // A job file the editor made: loaded as the open command does unless it is loaded
    // already, its pairs queued at once when sync, and kept as a start file so that the next
    // start loads it too. The status bar says which.
    void adoptJobFile(const std::string& path, bool sync);
    // Reads the loaded copies of a job file again after it changed on disk. A pair whose
    // folders, subfolder flag, kind and policy stay keeps its run record and its requests and
    // takes the new triggers and time points; other pairs go and come. A running pair keeps
    // what it runs with: its job file is marked (NeuLaden) and is to be read again once the
    // run ended. Like VorgangLoeschenClick, never from inside a modal dialog. False when the
    // file is missing or cannot be read: the loaded pairs stay as they are.
    bool reloadJobFile(const std::string& path);
    // Removes the job file at that row of the job-file grid (0 the heading).
    void VorgangLoeschenClick(int vorgaengeRow);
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
    // Enables the single-pair button for the selected pair row AnzeigeRow.
    void SyncAllow();
    // The rule of the single-pair button: a pair at that row of the pair grid, not running.
    bool syncAllowed(int anzeigeRow) const;

    // The grids' selections, as the job display reports them (rows from 1; 0 the heading).
    // The job file at that row becomes the one whose pairs are shown.
    void VorgaengeSelectCell(int vorgaengeRow);
    // Remembers the selected pair row and applies the single-pair button's rule.
    void AnzeigeSelectCell(int anzeigeRow);
    const TVorgangsliste* jobFileAtRow(int row) const;
    const TVergleichThread* pairAtRow(int row) const;

    // Time points and manual runs; the rows are the grids' selected rows.
    void VorgangsTimerTimer();
    void SyncNowAllClick();
    void SyncNowVorgangClick(int vorgaengeRow);
    void SyncNowAuftragClick(int anzeigeRow);

    // The main window as the end writes need it: shown, hidden into the tray, or parked out
    // of sight at boot (top-left kept for when it is shown); its client size and top-left.
    void windowShown();
    void windowHidden();
    void windowParked(int32_t top, int32_t left);
    void windowGeometryChanged(int32_t hoehe, int32_t breite, int32_t top, int32_t left);

    // The end of the program. stopAllRuns asks every run to stop, starts no new one, waits
    // up to bound for their bodies to end and runs their end notifications (results written
    // back, queue and display updated). True when every run has ended: then nothing refers
    // to the core or the context any more. False: some run still works (waiting for a
    // question, say) and uses the context; its end still comes to the core through the main
    // thread. A caller that ends the program then ends the process without destroying the
    // core and the context (std::quick_exit after FormClose).
    bool stopAllRuns(std::chrono::milliseconds bound);
    // The main window's close: writes version, Geometry (the position before parking while
    // parked) and, when chosen, SyncDir to Main.sda.
    void FormClose();

    // The end of the session; true lets it go on. A mechanism that cannot refuse asks with
    // reach Bounded or None: the pairs for the end are started all the same, the shutdown
    // window is not shown, and the program will not end the session itself; false then says
    // that runs are going, which a delay can wait for.
    bool WMQueryEndSession(HoldReach reach = HoldReach::Holds);
    void Timer2Timer();
    void Shutmedown();
    // Stops the runs, waiting up to bound, before it ends the session.
    void ShutsofortClick(std::chrono::milliseconds bound = kStopBound);
    // Whether runs going or the hold time keep the session end back: what inhibitions and
    // delays of the session are held for.
    bool holdsSessionEnd() const;
    // The session goes on after all (the user cancelled in the desktop's dialog, a shutdown
    // was called off): the program no longer holds or ends it, runs started for it go on as
    // ordinary runs, and the next end is intercepted again.
    void sessionEndCancelled();
    // The machine woke from sleep: time points that fell due meanwhile are looked at now.
    void wokeUp();

    // What the windows, the command line and tests read.
    const std::list<TVorgangsliste>& jobFiles() const { return ErsterVorgang; }
    const Ausfuehrliste& queue() const { return ErsterListe; }
    const TVorgangsliste* shownJobFile() const { return ErsterVergleich; }
    int runningCount() const { return AnzahlVergleiche; }
    const RunSettings& settings() const { return Settings; }
    // Why Main.sda could not be read at the last IniLesen; no pair runs while it is set, as
    // its deletion policy and the rest are unknown.
    const std::string& settingsError() const { return SettingsError; }
    bool inStartPhase() const { return Bootup; }
    int32_t shutdownState() const { return Shutdownstatus; }
    int8_t fileVersion() const { return DateiVersion; }
    int64_t timerZeit() const { return TimerZeit; }
    // -1 loading, 0 shown, 1 hidden, 2 parked.
    int32_t windowState() const { return Tag; }
    // Where a parked window goes back to when it is shown: top, left.
    std::pair<int32_t, int32_t> placeBeforeParking() const { return {NTop, NLeft}; }
    // The default folder for job files: the program's folder until the settings name another.
    const std::string& syncDir() const { return SyncDir; }

private:
    void log(int32_t level, const std::string& text) const;
    void status(int panel, const std::string& text) const;
    void takeSettings(const IniResult& read, const MainSettings& file);

    // The same as jobFileAtRow and pairAtRow, for the core's own changes.
    TVorgangsliste* fileAt(int row);
    TVergleichThread* pairAt(int row);
    void jobFilesChanged();

    void loadProblem(TVorgangsliste& file, const std::string& text);
    void loadPairs(IniFile& ini, TVorgangsliste& file, int32_t anzahl);
    void loadPair(IniFile& ini, TVorgangsliste& file, int32_t n);
    void loadZeitpunkt(const IniFile& ini, TVergleichThread& pair, int32_t n, int32_t k);
    void armVorgangsTimer();
    int32_t pairSectionOf(const IniFile& ini, const TVergleichThread& pair);
    void refreshRunRecord(TVergleichThread& pair);
    bool reload(TVorgangsliste& file);
    bool reloadPairs(IniFile& ini, TVorgangsliste& file);
    void loadTimePoints(const IniFile& ini, TVergleichThread& pair, int32_t n);
    void keepAsStartFile(const std::string& path);
    void writeBack(TVergleichThread& pair, int64_t count);

    bool dispatchOnce();
    Ausfuehrliste::iterator nextRequest();
    bool startRun(TVergleichThread& pair);
    void notStarted(TVergleichThread& pair, const Vergleiche* run, const std::string& failure);
    void runEnded(Vergleiche& run);

    void armAt(const TAusfuehrliste& entry);
    void catchUpMissed(TVergleichThread& pair, const TZeitpunkt& zeitpunkt, TDateTime next,
                       TDateTime now);
    void turnIntoRequest(Ausfuehrliste::iterator due, TDateTime now);
    bool endSessionAsChosen(int& choice);
    bool queryUnheldEnd(HoldReach reach);
    void queueRunsForEnd();
    void startAction(const std::string& text);

    CoreContext ctx_;
    std::vector<Vergleiche*> runs_;  // every run started and not yet ended
    bool dispatching_ = false;
    bool dispatchAgain_ = false;
    bool caughtUp_ = false;  // a missed time point was requested while a job file loaded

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
    int32_t Tag = -1;
    // The main window's client size and top-left as read at start and as the window last
    // reported them; PosY and PosX are kParked while it is parked.
    WindowGeometry Geometry;
    int32_t NTop = -1;  // the real position while parked
    int32_t NLeft = 0;
    int AnzeigeRow = 0;     // the selected row of the pair grid
    bool Stopping = false;  // the program ends: no run starts any more
    std::string SyncDir;
    std::string SettingsError;
};

// Boot mode: the first argument is exactly "Boot".
bool isBootStart(const std::vector<std::string>& arguments);

// The limit of parallel runs for the setting "AnzSync": 1, 2, 4, 8, 127, otherwise 0.
int parallelLimit(int8_t AnzahlSyncWert);

}  // namespace tandrel
