#include "jobs/tandrelcore.h"

namespace tandrel {

void TandrelCore::queueRunsForEnd() {
    for (TVorgangsliste& file : ErsterVorgang)
        for (TVergleichThread& pair : file.Paare)
            if (pair.AEnde) Auftraganhaengen(&pair, false);
    AuftraegePruefen();
}

bool TandrelCore::WMQueryEndSession(HoldReach reach) {
    log(4, "Haupt:  System wird heruntergefahren.");
    if (reach != HoldReach::Holds) return queryUnheldEnd(reach);
    if (Settings.ShutdownOK && Shutdownstatus == 0 && Shutbutton) {
        Shutdownstatus = 1;
        queueRunsForEnd();
        if (AnzahlVergleiche <= 0) {
            Shutdownstatus = 7;
            log(9, "Haupt:  Kein Sync zum Herunterfahren nötig");
        } else {
            log(8, "Haupt:  Herunterfahren wegen Synchronisierung unterbrochen");
            ctx_.Timer2.start();
            ctx_.main.hideMainWindow();
            ctx_.shutdown.showShutdownWindow();
        }
    } else if (Shutdownstatus != 0) {
        log(9, "Haupt:  Kein Herunterfahren bearbeitet, da Sync läuft!");
    } else {
        Shutdownstatus = 7;
        log(9, "Haupt:  Kein Sync zum Herunterfahren erlaubt");
    }
    const bool passes = Shutdownstatus >= 7;
    log(9, passes ? "Haupt:  Sync wegen Herunterfahren läßt Shutdown weiterfahren"
                  : "Haupt:  Sync wegen Herunterfahren bricht Shutdown ab");
    log(9, "Haupt:  Shutdownfänger Status: " + std::to_string(Shutdownstatus));
    return passes;
}

// The session ends whatever the program answers: the marked pairs start so that a delay can
// let them finish, but no window claims to hold the end and the program does not end the
// session a second time afterwards.
bool TandrelCore::queryUnheldEnd(HoldReach reach) {
    if (Settings.ShutdownOK && Shutdownstatus == 0 && Shutbutton) {
        Shutdownstatus = 7;
        queueRunsForEnd();
        if (AnzahlVergleiche > 0)
            log(1, reach == HoldReach::Bounded
                       ? "Haupt:  Herunterfahren wird nur begrenzt aufgehalten, Vorgänge zum "
                         "Herunterfahren laufen, solange es wartet"
                       : "Haupt:  Herunterfahren kann nicht aufgehalten werden, Vorgänge zum "
                         "Herunterfahren werden abgebrochen");
    } else if (Shutdownstatus == 0) {
        Shutdownstatus = 7;
        log(9, "Haupt:  Kein Sync zum Herunterfahren erlaubt");
    }
    log(9, "Haupt:  Shutdownfänger Status: " + std::to_string(Shutdownstatus));
    return AnzahlVergleiche <= 0;
}

bool TandrelCore::holdsSessionEnd() const {
    if (!Settings.ShutdownOK) return false;
    return AnzahlVergleiche > 0 || (Shutdownstatus > 0 && Shutdownstatus < 7);
}

void TandrelCore::Timer2Timer() {
    log(9, "Haupt:  Shutdownverzögerung mindeste Zeitfreigabe beendet");
    Shutdownstatus += 2;
    log(9, "Haupt:  Nach Zeitfreigabe Status:" + std::to_string(Shutdownstatus));
    if (Shutdownstatus == 7) Shutmedown();
    ctx_.Timer2.stop();
}

// Ends the session in the way chosen in the shutdown window; false for no known choice.
bool TandrelCore::endSessionAsChosen(int& choice) {
    choice = ctx_.shutdown.shutdownChoice();
    if (choice < 0 || choice > 2) return false;
    ctx_.session.endSession(static_cast<SessionEndMode>(choice));
    return true;
}

void TandrelCore::Shutmedown() {
    static const char* const kDone[] = {"Haupt:  System wird vom Programm heruntergefahren",
                                        "Haupt:  System wird vom Programm neugestartet",
                                        "Haupt:  Benutzer wird vom Programm ausgeloggt"};
    int choice = 0;
    if (endSessionAsChosen(choice)) log(4, kDone[choice]);
}

// "Now" means now: the end is decided (a run that ends meanwhile must not end the session a
// second time), the runs are stopped and waited for as at the program's end, then the
// session is asked to end. Should it not end, the program goes on working.
void TandrelCore::ShutsofortClick(std::chrono::milliseconds bound) {
    log(2, "Main: Shutdown durch Button sofort gestartet");
    Shutbutton = false;
    Shutdownstatus = 7;
    ctx_.Timer2.stop();
    const bool wasStopping = Stopping;
    if (!runs_.empty()) stopAllRuns(bound);
    Stopping = wasStopping;
    int choice = 0;
    endSessionAsChosen(choice);
}

void TandrelCore::sessionEndCancelled() {
    if (Shutdownstatus == 0) return;
    log(4, "Haupt:  Sitzungsende abgebrochen, das Programm beendet die Sitzung nicht");
    Shutdownstatus = 0;
    ctx_.Timer2.stop();
    ctx_.shutdown.hideShutdownWindow();
}

void TandrelCore::wokeUp() {
    log(4, "Haupt:  Aus dem Ruhezustand erwacht, fällige Zeitpunkte werden ausgeführt");
    VorgangsTimerTimer();
}

}  // namespace tandrel
