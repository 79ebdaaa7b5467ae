#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "support/datetime.h"

namespace tandrel {

class Vergleiche;
struct TVorgangsliste;

// One time point of a pair.
struct TZeitpunkt {
    int8_t Tag = 0;  // weekdays: Monday 1, Tuesday 2, ... Sunday 64
    int8_t Stunde = 12;
    int8_t Minute = 0;
    bool Nachh = false;  // catch-up flag, shown only
};

// One job pair.
struct TVergleichThread {
    std::string VonDir;
    std::string NachDir;
    TDateTime Letzte = 0;  // end of the last complete run; 0: never
    bool UV = false;
    int32_t Art = 0;
    int8_t Doppelt = 0;
    int32_t Anzahl = 0;  // entries counted by the last complete run
    bool AnzHer = false;
    Vergleiche* Handle = nullptr;  // the pair's run while it runs
    bool AStart = false;
    bool AEnde = false;
    bool AIdle = false;
    std::list<TZeitpunkt> AZeiten;  // list elements keep their place: the queue points at them
    TVorgangsliste* Vorgang = nullptr;
};

// One loaded job file with its pairs in section order.
struct TVorgangsliste {
    std::string Datei;
    std::list<TVergleichThread> Paare;
    std::vector<std::string> Probleme;  // why the file or a pair cannot run as written
    bool NeuLaden = false;  // changed on disk while a pair of it ran: read again after the run
};

// The kinds of run: 1 two-way, 2 one-way, 3 archive. A pair of any other kind is refused.
inline bool isKnownKind(int32_t art) {
    return art >= 1 && art <= 3;
}

// One entry of the execution queue: a request (Starte) or a timed entry waiting for Zeit.
struct TAusfuehrliste {
    TDateTime Zeit = 0;
    TZeitpunkt* Zeitpunkt = nullptr;
    bool Starte = false;
    TVergleichThread* Vergleich = nullptr;
    bool Zwang = false;
};

}  // namespace tandrel
