#include <algorithm>
#include <climits>
#include <cstdlib>

#include "jobs/pairrun.h"
#include "jobs/tandrelcore.h"

namespace tandrel {
namespace {

RunOutcome outcomeOf(const Vergleiche& run) {
    if (run.Abbrecher) return RunOutcome::Cancelled;
    return run.Ergebnis.failed() ? RunOutcome::WithFailures : RunOutcome::Complete;
}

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
    // A dispatch round tells of the queue itself.
    if (Bootup)
        ctx_.observer.queueChanged();
    else
        AuftraegePruefen();
}

// Runs again after a dropped request and after a start below the limit, as long as there
// is something to do. Asked for again while it runs (a run's end delivered inside one of
// its calls), it leaves the work to the round in progress, which then looks once more.
void TandrelCore::AuftraegePruefen() {
    if (dispatching_) {
        dispatchAgain_ = true;
        return;
    }
    dispatching_ = true;
    do {
        dispatchAgain_ = false;
        while (dispatchOnce()) {
        }
    } while (dispatchAgain_);
    dispatching_ = false;
    ctx_.observer.queueChanged();
}

// The first request whose pair is not running; none when a waiting timed entry comes first.
Ausfuehrliste::iterator TandrelCore::nextRequest() {
    const auto entry = std::find_if(ErsterListe.begin(), ErsterListe.end(),
                                    [](const TAusfuehrliste& e) { return !e.Vergleich->Handle; });
    return entry != ErsterListe.end() && entry->Starte ? entry : ErsterListe.end();
}

// A log line may run queued calls of the main thread (a question about the log shown by the
// GUI), so the queue is looked at again after one and no iterator is kept across them.
bool TandrelCore::dispatchOnce() {
    log(9, "Liste: Ausführung prüfen");
    if (Stopping) return false;
    if (ErsterListe.empty()) {
        log(9, "Liste: Es gibt keine Aufträge");
        return false;
    }
    auto entry = nextRequest();
    if (entry == ErsterListe.end()) {
        log(9, "Liste: Alle aktuellen Auftäge abgearbeitet (oder laufen gerade)");
        return false;
    }
    TVergleichThread* const pair = entry->Vergleich;
    log(6, "Liste: Auftrag zum Starten gefunden: " + pair->VonDir + " - " + pair->NachDir);
    entry = nextRequest();
    if (entry == ErsterListe.end() || entry->Vergleich != pair) return true;
    if (!SettingsError.empty()) {
        ErsterListe.remove(entry);
        log(1, "Liste: Auftrag nicht ausgeführt, Einstellungen nicht lesbar: " + pair->VonDir +
                   " - " + pair->NachDir);
        status(0, "Auftrag nicht ausgeführt: Einstellungen nicht lesbar");
        return true;
    }

    const TDateTime now = ctx_.run.clock.now();
    if (pair->Letzte > now && !entry->Zwang) {
        // A clock that was ahead at the last run would hold every automatic run back until
        // it passes that time again.
        log(1, "Liste: Letzte Ausführung liegt in der Zukunft (" + systemDateTime(pair->Letzte) +
                   "), Wartezeit gilt als erreicht: " + pair->VonDir + " - " + pair->NachDir);
    } else if (!(now - Settings.WarteZeit > pair->Letzte || entry->Zwang)) {
        ErsterListe.remove(entry);
        log(6, "Liste:      Wartezeit für Ausführung nicht erreicht");
        log(8, "Liste:         Wartezeit wäre erreicht, wenn Ausführung vor: " +
                   systemDateTime(now - Settings.WarteZeit));
        log(8, "Liste:                                Letzte Ausführung war: " +
                   systemDateTime(pair->Letzte));
        status(0, "Auftrag nicht ausgeführt: Wartezeit nicht erreicht");
        return true;
    }
    log(7, "Liste:    ... Zeit stimmt.");
    const int limit = parallelLimit(Settings.AnzahlSyncWert);
    if (AnzahlVergleiche >= limit) {
        log(9, "Liste: Maximale Anzahl Aufträge erreicht");
        return false;
    }
    log(8, "Liste:         Letzte Ausführung:" + systemDateTime(pair->Letzte));
    entry = nextRequest();
    if (entry == ErsterListe.end() || entry->Vergleich != pair || Stopping) return true;
    if (AnzahlVergleiche >= limit) return false;
    if (startRun(*pair)) SyncAllow();
    return AnzahlVergleiche < limit;
}

// The pair counts as running before its thread starts, so that an end delivered inside a
// later call finds it; the run is not touched after Start, as it may have ended and been
// freed meanwhile.
bool TandrelCore::startRun(TVergleichThread& pair) {
    refreshRunRecord(pair);
    Vergleiche* run = createPairRun(ctx_.run, pair, Settings, programPlaces());
    const int32_t number = run->AktThread();
    pair.Handle = run;
    run->setOnTerminate([this](Vergleiche& ended) { runEnded(ended); });
    runs_.push_back(run);
    ++AnzahlVergleiche;
    std::string failure;
    if (!run->Start(failure)) {
        notStarted(pair, run, failure);
        return false;
    }
    status(2, "Vergleiche: " + std::to_string(AnzahlVergleiche));
    ctx_.observer.pairChanged(pair);
    log(9, "Liste:         Es läuft Nr." + std::to_string(number) + " (Insgesamt " +
               std::to_string(AnzahlVergleiche) + ")");
    return true;
}

// A run whose thread could not be made: the pair is idle again and its request is gone, so
// the dispatcher does not try it again and again.
void TandrelCore::notStarted(TVergleichThread& pair, const Vergleiche* run,
                             const std::string& failure) {
    pair.Handle = nullptr;
    runs_.erase(std::remove(runs_.begin(), runs_.end(), run), runs_.end());
    --AnzahlVergleiche;
    const auto entry = nextRequest();
    if (entry != ErsterListe.end() && entry->Vergleich == &pair) ErsterListe.remove(entry);
    log(1, "Liste: Auftrag nicht ausgeführt, Vergleich nicht gestartet (" + failure +
               "): " + pair.VonDir + " - " + pair.NachDir);
    status(0, "Auftrag nicht ausgeführt: Vergleich nicht gestartet");
    ctx_.observer.pairChanged(pair);
    ctx_.observer.queueChanged();
    SyncAllow();
}

void TandrelCore::runEnded(Vergleiche& run) {
    runs_.erase(std::remove(runs_.begin(), runs_.end(), &run), runs_.end());
    AuftragBeendet(run);
}

// The pair is brought up to date before the first call that may run queued calls, so that
// a dispatch inside it sees the pair idle with its new last-run time.
void TandrelCore::AuftragBeendet(Vergleiche& Sender) {
    const auto entry =
        std::find_if(ErsterListe.begin(), ErsterListe.end(),
                     [&](const TAusfuehrliste& e) { return e.Vergleich->Handle == &Sender; });
    TVergleichThread* pair = entry == ErsterListe.end() ? nullptr : entry->Vergleich;
    int64_t count = 0;
    if (pair) {
        ErsterListe.remove(entry);
        // The run's own end is the last-run time its memory holds; a dry run changes nothing.
        if (!Sender.Abbrecher && !Sender.Probelauf()) {
            pair->Letzte = Sender.Ende;
            count = Sender.FileSumme;
        }
        pair->Handle = nullptr;
    }
    AnzahlVergleiche = static_cast<int8_t>(std::max(0, AnzahlVergleiche - 1));

    log(9, "Liste: Vergleichthread beendete sich");
    status(2, "Vergleiche: " + std::to_string(AnzahlVergleiche));
    if (pair) {
        const std::string result = resultText(Sender);
        if (!Sender.Probelauf()) writeBack(*pair, count);
        log(1, "Liste: " + result + pair->VonDir + " - " + pair->NachDir);
        status(0, result);
        ctx_.observer.pairChanged(*pair);
        if (!Stopping) ctx_.observer.runEnded(*pair, outcomeOf(Sender));
        SyncAllow();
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
    ctx_.main.setSyncNowAuftragEnabled(false);
    if (syncAllowed(AnzeigeRow)) ctx_.main.setSyncNowAuftragEnabled(true);
}

bool TandrelCore::syncAllowed(int anzeigeRow) const {
    const TVergleichThread* pair = pairAtRow(anzeigeRow);
    return pair && !pair->Handle;
}

void TandrelCore::AnzeigeSelectCell(int anzeigeRow) {
    AnzeigeRow = anzeigeRow;
    SyncAllow();
}

}  // namespace tandrel
