#include <algorithm>
#include <climits>
#include <cstdlib>

#include "jobs/pairrun.h"
#include "jobs/tandrelcore.h"

namespace tandrel {
namespace {

const std::string kListe = "Liste: ";

std::string resultText(const Vergleiche& run) {
    if (run.Abbrecher) return "Vergleich abgebrochen: ";
    if (run.Ergebnis.failed()) return "Vergleich mit Fehlern beendet: ";
    return "Vergleich beendet: ";
}

}  // namespace

int parallelLimit(int8_t AnzahlSyncWert) {
    switch (AnzahlSyncWert) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 4;
        case 4:
            return 8;
        case 5:
            return 127;
        default:
            return 0;
    }
}

void TandrelCore::Auftraganhaengen(TVergleichThread* Auftrag, bool ZwangOK) {
    if (!Auftrag) return;
    log(9, "Liste: Auftrag wird eingefügt.");
    ErsterListe.insertRequest(TAusfuehrliste{0, nullptr, true, Auftrag, ZwangOK});
    if (!Bootup) AuftraegePruefen();
}

// Runs again after a dropped request and after a start below the limit, as long as there
// is something to do.
void TandrelCore::AuftraegePruefen() {
    while (dispatchOnce()) {
    }
}

bool TandrelCore::dispatchOnce() {
    log(9, "Liste: Ausführung prüfen");
    if (ErsterListe.empty()) {
        log(9, "Liste: Es gibt keine Aufträge");
        return false;
    }
    ctx_.run.lock.take(kListe, "Ob Aufträge auszuführen sind prüfen");
    const auto entry = std::find_if(ErsterListe.begin(), ErsterListe.end(),
                                    [](const TAusfuehrliste& e) { return !e.Vergleich->Handle; });
    if (entry == ErsterListe.end() || !entry->Starte) {
        ctx_.run.lock.release(kListe);
        log(9, "Liste: Alle aktuellen Auftäge abgearbeitet (oder laufen gerade)");
        return false;
    }
    TVergleichThread& pair = *entry->Vergleich;
    log(6, "Liste: Auftrag zum Starten gefunden: " + pair.VonDir + " - " + pair.NachDir);
    if (!SettingsError.empty()) {
        log(1, "Liste: Auftrag nicht ausgeführt, Einstellungen nicht lesbar: " + pair.VonDir +
                   " - " + pair.NachDir);
        status(0, "Auftrag nicht ausgeführt: Einstellungen nicht lesbar");
        ErsterListe.remove(entry);
        ctx_.run.lock.release(kListe);
        return true;
    }

    const TDateTime now = ctx_.run.clock.now();
    if (!(now - Settings.WarteZeit > pair.Letzte || entry->Zwang)) {
        log(6, "Liste:      Wartezeit für Ausführung nicht erreicht");
        log(8, "Liste:         Wartezeit wäre erreicht, wenn Ausführung vor: " +
                   systemDateTime(now - Settings.WarteZeit));
        log(8, "Liste:                                Letzte Ausführung war: " +
                   systemDateTime(pair.Letzte));
        status(0, "Auftrag nicht ausgeführt: Wartezeit nicht erreicht");
        ErsterListe.remove(entry);
        ctx_.run.lock.release(kListe);
        return true;
    }
    log(7, "Liste:    ... Zeit stimmt.");
    const int limit = parallelLimit(Settings.AnzahlSyncWert);
    if (AnzahlVergleiche >= limit) {
        ctx_.run.lock.release(kListe);
        log(9, "Liste: Maximale Anzahl Aufträge erreicht");
        return false;
    }
    log(8, "Liste:         Letzte Ausführung:" + systemDateTime(pair.Letzte));
    ctx_.run.lock.release(kListe);
    startRun(pair);
    SyncAllow();
    return AnzahlVergleiche < limit;
}

void TandrelCore::startRun(TVergleichThread& pair) {
    Vergleiche* run =
        createPairRun(ctx_.run, pair, Settings, SyncDir.empty() ? programFolder() : SyncDir);
    pair.Handle = run;
    run->setOnTerminate([this](Vergleiche& ended) { AuftragBeendet(ended); });
    run->Start();
    ++AnzahlVergleiche;
    status(2, "Vergleiche: " + std::to_string(AnzahlVergleiche));
    log(9, "Liste:         Es läuft Nr." + std::to_string(run->AktThread()) + " (Insgesamt " +
               std::to_string(AnzahlVergleiche) + ")");
}

void TandrelCore::AuftragBeendet(Vergleiche& Sender) {
    log(9, "Liste: Vergleichthread beendete sich");
    const auto entry =
        std::find_if(ErsterListe.begin(), ErsterListe.end(),
                     [&](const TAusfuehrliste& e) { return e.Vergleich->Handle == &Sender; });
    TVergleichThread* pair = entry == ErsterListe.end() ? nullptr : entry->Vergleich;
    if (pair) ErsterListe.remove(entry);

    AnzahlVergleiche = static_cast<int8_t>(std::max(0, AnzahlVergleiche - 1));
    status(2, "Vergleiche: " + std::to_string(AnzahlVergleiche));
    if (pair) {
        const std::string result = resultText(Sender);
        int64_t count = 0;
        // The run's own end is the last-run time its memory holds; a dry run changes nothing.
        if (!Sender.Abbrecher && !Sender.Probelauf()) {
            pair->Letzte = Sender.Ende;
            count = Sender.FileSumme;
        }
        pair->Handle = nullptr;
        if (!Sender.Probelauf()) writeBack(*pair, count);
        log(1, "Liste: " + result + pair->VonDir + " - " + pair->NachDir);
        status(0, result);
        ctx_.display.Tabellezeichnen();
    } else {
        log(9, "Liste:  Unbekanntes Threadende empfangen");
    }
    AuftraegePruefen();
    // Only the step into 7 ends the session: once a request has passed, later run ends must
    // not end a session that went on after all (another program refused its end).
    const int32_t before = Shutdownstatus;
    if (AnzahlVergleiche == 0 && Shutdownstatus > 0) Shutdownstatus |= 4;
    log(9, "Liste: Schutdownstatus nach Threadende: " + std::to_string(Shutdownstatus));
    if (Shutdownstatus == 7 && before != 7) Shutmedown();
    log(8, "Liste: Auftrag gelöscht");
}

void TandrelCore::SyncAllow() {
    ctx_.display.setSyncNowAuftragEnabled(false);
    const TVergleichThread* pair = pairAtRow(ctx_.display.anzeigeRow());
    if (pair && !pair->Handle) ctx_.display.setSyncNowAuftragEnabled(true);
}

}  // namespace tandrel
