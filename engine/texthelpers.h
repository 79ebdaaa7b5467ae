#pragma once

#include <cstdint>
#include <string>

#include "engine/textwidth.h"

namespace tandrel {

// Zahl1 x 1000000 + Zahl2 as decimal text with "." between groups of three digits.
std::string tausender(int64_t Zahl1, int64_t Zahl2);

// The path shortened with ".." to fit Breite pixels: the head up to the first "/" from the
// third character on, "..", and as many trailing levels as fit. Safe from every thread as
// long as width is.
std::string Verzeichnisausgabe(const std::string& AusgVerz, int Breite, const TextWidth& width);

// "Anzahl Dateien: " + the count + " kopiert".
std::string anzahlDatText(int64_t ToDo);
// The bytes label of the progress window: the sum so far (groegr millions plus groekl)
// and the size of the file being copied.
std::string kbText(int64_t groegr, int64_t groekl, int64_t groeakt);

// The percentage a progress bar shows: value x 100 / maximum, rounded down, with the value
// held between 0 and the maximum; 0 for a maximum of 0.
int percentShown(int64_t value, int64_t maximum);

}  // namespace tandrel
