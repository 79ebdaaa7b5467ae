/*
 * Turns counts, byte totals and paths into the short German texts of the progress display. Digit
 * grouping happens once, in tausender; the labels then reinterpret its dots, making the first a
 * decimal comma and reading the unit from the dots left over. Path shortening measures through the
 * TextWidth passed in, and no function here keeps state between calls.
 */
#include "engine/texthelpers.h"

namespace tandrel {
namespace {

void insertDot(std::string& text, size_t beforeLast) {
    if (text.size() > beforeLast)
        text.insert(text.end() - static_cast<std::ptrdiff_t>(beforeLast), '.');
}

// Replaces the first "." by ","; true when there was one.
bool commaForFirstDot(std::string& text) {
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return false;
    text[dot] = ',';
    return true;
}

bool hasDot(const std::string& text) {
    return text.find('.') != std::string::npos;
}

}  // namespace

int FixedTextWidth::width(const std::string& text) const {
    int characters = 0;
    // UTF-8 continuation bytes have the top bits 10 and are skipped, so the two bytes of "ö" count
    // once.
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return characters * perCharacter_;
}

std::string tausender(int64_t Zahl1, int64_t Zahl2) {
    if (Zahl2 > 999999) Zahl1 += Zahl2 / 1000000;
    std::string A = std::to_string(Zahl1);
    std::string B = std::to_string(Zahl2);
    // Keeps exactly the last six digits: 1 and 42 give "000042", and a carried 1234567 leaves
    // "234567".
    if (Zahl1 > 0) B = ("000000" + B).substr(B.size());
    insertDot(A, 3);
    // The sizes include dots already inserted: "1234.567" has 8 characters, so the next dot goes 7
    // from the end.
    if (A.size() > 7) insertDot(A, 7);
    if (A.size() > 11) insertDot(A, 11);
    insertDot(B, 3);
    return Zahl1 > 0 ? A + "." + B : B;
}

std::string Verzeichnisausgabe(const std::string& AusgVerz, int Breite, const TextWidth& width) {
    if (width.width(AusgVerz) <= Breite) return AusgVerz;
    // Positions below are 0-based; the head ends at its separator H and keeps it.
    const size_t L = AusgVerz.size();
    const size_t H = AusgVerz.find('/', 2);
    if (H == std::string::npos || H + 1 >= L) return AusgVerz;
    // Starting at L - 2 skips a trailing slash.
    size_t C = AusgVerz.rfind('/', L - 2);
    // With no level between head and name there is nothing to leave out.
    if (C == std::string::npos || C <= H) return AusgVerz;
    const std::string head = AusgVerz.substr(0, H + 1) + "..";
    for (;;) {
        const size_t found = AusgVerz.rfind('/', C - 1);
        const size_t P = found == std::string::npos || found <= H ? H : found;
        // Stopping at H means ".." always replaces at least one level; the last name stays even
        // when it alone is too wide.
        if (width.width(head + AusgVerz.substr(P)) > Breite || P == H) break;
        C = P;
    }
    return head + AusgVerz.substr(C);
}

std::string anzahlDatText(int64_t ToDo) {
    return "Anzahl Dateien: " + tausender(0, ToDo) + " kopiert";
}

std::string kbText(int64_t groegr, int64_t groekl, int64_t groeakt) {
    std::string S2 = tausender(0, groeakt);
    std::string U2 = "Bytes";
    if (commaForFirstDot(S2)) U2 = hasDot(S2) ? "MB" : "kB";
    if (groegr < 1000) {
        // Below 10^9 bytes the sum is shown in kilobytes.
        std::string S1 = tausender(0, groekl / 1000 + groegr * 1000);
        const std::string U1 = commaForFirstDot(S1) ? "MB" : "kB";
        return "Summe: " + S1 + " " + U1 + " /" + " Akt.: " + S2 + " " + U2;
    }
    std::string S1 = tausender(0, groegr);
    std::string U1 = "MB";
    if (commaForFirstDot(S1)) U1 = hasDot(S1) ? "TB" : "GB";
    return "Summe: " + S1 + " " + U1 + " / Akt.:" + S2 + " " + U2;
}

int percentShown(int64_t value, int64_t maximum) {
    if (maximum <= 0) return 0;
    if (value < 0) value = 0;
    if (value > maximum) value = maximum;
    // The 128-bit product cannot overflow for large byte counts.
    return static_cast<int>(static_cast<__int128>(value) * 100 / maximum);
}

}  // namespace tandrel
