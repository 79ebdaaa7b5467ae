#include <algorithm>
#include <cmath>

#include "jobs/tandrelcore.h"

namespace tandrel {
namespace {

// A timed entry counts as due this much of a day before its time.
constexpr double kDueTolerance = 0.00068;

// The weekday bit of a date: Monday 1 ... Sunday 64.
int weekdayBit(TDateTime value) {
    const int dayOfWeek = decodeDateTime(value).dayOfWeek;  // 1 Sunday .. 7 Saturday
    return dayOfWeek == 1 ? 64 : 1 << (dayOfWeek - 2);
}

}  // namespace

// A time point marked to be caught up that fell due after the pair's last run, while the
// program was not running, is requested once as it is loaded. A pair that never ran has
// missed nothing; a last run in the future says nothing about what was missed.
void TandrelCore::catchUpMissed(TVergleichThread& pair, const TZeitpunkt& zeitpunkt, TDateTime next,
                                TDateTime now) {
    if (pair.Letzte <= 0 || pair.Letzte > now || !Settings.TimeOK) return;
    TDateTime missed = next - 1;
    for (int day = 0; day < 7 && !(zeitpunkt.Tag & weekdayBit(missed)); ++day) missed -= 1;
    if (!(zeitpunkt.Tag & weekdayBit(missed)) || missed <= pair.Letzte) return;
    const bool requested = std::any_of(ErsterListe.begin(), ErsterListe.end(), [&](const auto& e) {
        return e.Starte && e.Vergleich == &pair;
    });
    if (requested) return;
    log(4, "Haupt:  Verpasster Zeitpunkt wird nachgeholt (" + systemDateTime(missed) +
               "): " + pair.VonDir + " - " + pair.NachDir);
    ErsterListe.insertRequest(TAusfuehrliste{0, nullptr, true, &pair, false});
    caughtUp_ = true;
}

void TandrelCore::VorgangsTimerTimer() {
    ctx_.VorgangsTimer.stop();
    log(8, "Liste: Zeitsteuerung prüft auf Auftrag");
    if (ErsterListe.empty()) return;

    const TDateTime now = ctx_.run.clock.now();
    const auto isDue = [&](Ausfuehrliste::iterator entry) {
        return entry != ErsterListe.end() && !(now + kDueTolerance < entry->Zeit);
    };
    if (isDue(ErsterListe.firstWaiting())) {
        log(8, "Liste:     Da wurde was gefunden.");
        // The line may have run queued calls: the entry is looked up again and changed
        // before the next one.
        if (const auto due = ErsterListe.firstWaiting(); isDue(due)) turnIntoRequest(due, now);
    }
    if (ErsterListe.empty()) return;

    // With only requests left, the last one sets the time, so the timer ticks at the floor.
    const auto waiting = ErsterListe.firstWaiting();
    armAt(waiting != ErsterListe.end() ? *waiting : ErsterListe.back());
    AuftraegePruefen();
}

// The due entry becomes a request when its weekday matches and runs by time are on; its time
// point's next entry, the first after now, goes to the end of the queue. After days asleep
// the time point runs once, not once for every day missed.
void TandrelCore::turnIntoRequest(Ausfuehrliste::iterator due, TDateTime now) {
    due->Starte = true;
    due->Zwang = false;
    TAusfuehrliste next{due->Zeit + 1, due->Zeitpunkt, false, due->Vergleich, false};
    while (next.Zeit + kDueTolerance <= now) next.Zeit += 1;
    const int bit = weekdayBit(now);
    const bool dropped = !(due->Zeitpunkt->Tag & bit) || !Settings.TimeOK;
    if (dropped) ErsterListe.remove(due);
    ErsterListe.append(next);
    ctx_.observer.queueChanged();
    if (!dropped) return;
    log(8, Settings.TimeOK
               ? "Liste:     aber keine Ausführung da falscher Wochentag." + std::to_string(bit)
               : "Liste:     Zeitvorgänge abgeschaltet.");
}

void TandrelCore::SyncNowAllClick() {
    log(4, "Haupt:  Alle Vorgänge starten");
    for (TVorgangsliste& file : ErsterVorgang)
        for (TVergleichThread& pair : file.Paare) Auftraganhaengen(&pair, true);
}

void TandrelCore::SyncNowVorgangClick(int vorgaengeRow) {
    log(4, "Haupt:  Einzelnen Vorgang starten - angeklickt");
    TVorgangsliste* file = fileAt(vorgaengeRow);
    if (!file) return;
    for (TVergleichThread& pair : file->Paare) Auftraganhaengen(&pair, true);
}

// The pairs shown are those of the job file selected in the job-file grid; none is
// selected when ErsterVergleich is none.
void TandrelCore::SyncNowAuftragClick(int anzeigeRow) {
    log(4, "Haupt:  Einzelnen Auftrag starten angeklickt");
    if (!ErsterVergleich || ErsterVorgang.empty()) return;
    Auftraganhaengen(pairAt(anzeigeRow), true);
}

}  // namespace tandrel
