#include "jobs/tandrelcore.h"

namespace tandrel {

bool TandrelCore::WMQueryEndSession() {
    log(4, "Haupt:  System wird heruntergefahren.");
    if (Settings.ShutdownOK && Shutdownstatus == 0 && Shutbutton) {
        Shutdownstatus = 1;
        for (TVorgangsliste& file : ErsterVorgang)
            for (TVergleichThread& pair : file.Paare)
                if (pair.AEnde) Auftraganhaengen(&pair, false);
        AuftraegePruefen();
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

void TandrelCore::ShutsofortClick() {
    log(2, "Main: Shutdown durch Button sofort gestartet");
    Shutbutton = false;
    int choice = 0;
    endSessionAsChosen(choice);
}

}  // namespace tandrel
