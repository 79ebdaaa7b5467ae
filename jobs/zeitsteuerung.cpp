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

void TandrelCore::VorgangsTimerTimer() {
    ctx_.VorgangsTimer.stop();
    log(8, "Liste: Zeitsteuerung prüft auf Auftrag");
    if (ErsterListe.empty()) return;

    const TDateTime now = ctx_.run.clock.now();
    const auto due = ErsterListe.firstWaiting();
    if (due != ErsterListe.end() && !(now + kDueTolerance < due->Zeit)) {
        log(8, "Liste:     Da wurde was gefunden.");
        due->Starte = true;
        due->Zwang = false;
        const TAusfuehrliste next{due->Zeit + 1, due->Zeitpunkt, false, due->Vergleich, false};
        const int bit = weekdayBit(now);
        if (!(due->Zeitpunkt->Tag & bit) || !Settings.TimeOK) {
            log(8, Settings.TimeOK ? "Liste:     aber keine Ausführung da falscher Wochentag." +
                                         std::to_string(bit)
                                   : "Liste:     Zeitvorgänge abgeschaltet.");
            ErsterListe.remove(due);
        }
        ErsterListe.append(next);
    }

    // With only requests left, the last one sets the time, so the timer ticks at the floor.
    const auto waiting = ErsterListe.firstWaiting();
    armAt(waiting != ErsterListe.end() ? *waiting : ErsterListe.back());
    AuftraegePruefen();
}

void TandrelCore::SyncNowAllClick() {
    log(4, "Haupt:  Alle Vorgänge starten");
    for (TVorgangsliste& file : ErsterVorgang)
        for (TVergleichThread& pair : file.Paare) Auftraganhaengen(&pair, true);
}

void TandrelCore::SyncNowVorgangClick() {
    log(4, "Haupt:  Einzelnen Vorgang starten - angeklickt");
    TVorgangsliste* file = jobFileAtRow(ctx_.display.vorgaengeRow());
    if (!file) return;
    for (TVergleichThread& pair : file->Paare) Auftraganhaengen(&pair, true);
}

void TandrelCore::SyncNowAuftragClick() {
    log(4, "Haupt:  Einzelnen Auftrag starten angeklickt");
    if (ctx_.display.vorgaengeRow() <= 0 || ErsterVorgang.empty()) return;
    Auftraganhaengen(pairAtRow(ctx_.display.anzeigeRow()), true);
}

}  // namespace tandrel
