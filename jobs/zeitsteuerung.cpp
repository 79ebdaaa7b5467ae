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

    const TDateTime now = ctx_.clock.now();
    const auto due = std::find_if(ErsterListe.begin(), ErsterListe.end(),
                                  [](const TAusfuehrliste& e) { return !e.Starte; });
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

    const auto waiting = std::find_if(ErsterListe.begin(), ErsterListe.end(),
                                      [](const TAusfuehrliste& e) { return !e.Starte; });
    const TAusfuehrliste& wake = waiting != ErsterListe.end() ? *waiting : ErsterListe.back();
    TimerZeit = std::max<int64_t>(500, millisecondsBetween(ctx_.clock.now(), wake.Zeit));
    ctx_.VorgangsTimer.setInterval(TimerZeit);
    ctx_.VorgangsTimer.start();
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
    const int row = ctx_.display.anzeigeRow();
    if (row <= 0 || !ErsterVergleich) return;
    auto pair = ErsterVergleich->Paare.begin();
    for (int i = 1; i < row && pair != ErsterVergleich->Paare.end(); ++i) ++pair;
    if (pair == ErsterVergleich->Paare.end()) return;
    Auftraganhaengen(&*pair, true);
}

}  // namespace tandrel
