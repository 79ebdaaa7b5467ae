/*
 * Settles a file changed on both sides of a pair by the pair's policy, or by the user's answer
 * when the policy is 0. The policy number and the order of the two times go through
 * resolveDoubleChange, whose outcome leads to one copy, to renaming and copying both versions, or
 * to leaving the file open. A failed copy or rename also ends in leftOpen, so such a conflict is
 * counted and noted as open instead of settled.
 */
#include "engine/vergleiche.h"

namespace tandrel {
namespace {

// Splits at the last dot and leaves the dot with the extension, so base + extension gives the name
// again: "a.tar.gz" becomes "a.tar" and ".gz". Without a dot the extension is empty.
void splitName(const std::string& name, std::string& base, std::string& extension) {
    const size_t dot = name.rfind('.');
    base = dot == std::string::npos ? name : name.substr(0, dot);
    extension = dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string changedAt(const Vergleiche::Age& age) {
    return systemDateTime(fromTimespec(age.lastWrite));
}

}  // namespace

void Vergleiche::doppeltGeaendert(const FileCheck& c) {
    // A local copy, so an answer holds for this file only and the pair's setting stays 0 for the
    // next one.
    int8_t DoppeltAkt = Doppelt_;
    if (DoppeltAkt == 0) {
        DoppeltAkt = askUser(c);
        log(2, "]: (Auswahl durch Benutzer)");
    }
    because("doppelt geändert");
    // Policy 1 with times that cannot be told apart (order 0) resolves to LeaveOpen, so no copy is
    // made by a guess.
    switch (decision::resolveDoubleChange(DoppeltAkt, decision::order(c.facts))) {
        case decision::Resolution::CopySource:
            decided(c, Kopiere(c.SP, c.TP, c.source.size, &c.target), true);
            break;
        case decision::Resolution::CopyTarget:
            decided(c, Kopiere(c.TP, c.SP, c.target.size, &c.source), false);
            break;
        case decision::Resolution::KeepBoth:
            return beideBehalten(c);
        case decision::Resolution::LeaveOpen:
            leftOpen(c.TP);
            return log(2, "]: -> Keine Aktion");
        case decision::Resolution::NoOutcome:
            return leftOpen(c.TP);
    }
    // Only the two copy outcomes get here, the others have returned. The policy is thus 1, 2 or 3,
    // and the default stands for 3.
    switch (DoppeltAkt) {
        case 1:
            return log(2, "]: -> Neueren kopiert");
        case 2:
            return log(2, "]: -> Herkunft behalten");
        default:
            return log(2, "]: -> Ziel behalten");
    }
}

// A decision whose copy failed is still open: the next run must not settle it by age.
void Vergleiche::decided(const FileCheck& c, KopieErgebnis result, bool fromSource) {
    // Returns before copyKept, so a failed copy is not passed on as a kept one.
    if (result == KopieErgebnis::Fehler) return leftOpen(c.TP);
    // A version removed or changed while the run was under way: the next run judges it.
    if (result != KopieErgebnis::Verschwunden && result != KopieErgebnis::ZielGeaendert)
        ++Ergebnis.entschieden;
    copyKept(c, fromSource, result);
}

void Vergleiche::leftOpen(const std::string& path) {
    ++Ergebnis.offen;
    noteOpen(path);
    plan("Herkunft, Ziel", "offen lassen", path, "doppelt geändert");
    acted(ActionResult::Open, "Herkunft, Ziel", "offen lassen", path, "doppelt geändert");
}

// Turns the answer into a policy number. The 1 and 2 in the text are directories, not policies:
// "Ja" copies directory 1 over 2, which is policy 2 (CopySource).
int8_t Vergleiche::askUser(const FileCheck& c) {
    const std::string text = "Die Datei " + c.Unterverz + c.E.name + "\r" +
                             "wurde sowohl im Verzeichnis" + "\r" + "1: " + c.Von + "\r" +
                             "   (geändert " + changedAt(c.source) + ")" + "\r" +
                             "als auch im Verzeichnis" + "\r" + "2: " + c.Nach + "\r" +
                             "   (geändert " + changedAt(c.target) + ")" + "\r" + "geändert." +
                             "\r" + "\r" + " Soll die Datei im Verzeichnis 1 erhalten bleiben?" +
                             "\r" + "\r" + "Ja: 1 auf 2 kopieren, Nein: 2 auf 1 kopieren," + "\r" +
                             "Alle: beide bleiben erhalten (als V1 und V2)," + "\r" +
                             "Ignorieren: keine Aktion durchführen";
    switch (ctx_.dialogs.askDoubleChange("Warnung", text)) {
        case DoubleChangeAnswer::Ja:
            return 2;
        case DoubleChangeAnswer::Nein:
            return 3;
        case DoubleChangeAnswer::Alles:
            return 4;
        case DoubleChangeAnswer::Ignorieren:
            return 5;
        case DoubleChangeAnswer::Closed:
            break;
    }
    // A closed question gives 0, which resolves to NoOutcome: the file stays open.
    return 0;
}

// Both versions stay: the source's as " V1", the target's as " V2", each on both sides.
void Vergleiche::beideBehalten(const FileCheck& c) {
    std::string base;
    std::string extension;
    splitName(c.E.name, base, extension);
    // Relative to the roots, so one name serves both sides: "report.txt" gives "report V1.txt" and
    // "report V2.txt".
    const std::string v1 = c.Unterverz + base + " V1" + extension;
    const std::string v2 = c.Unterverz + base + " V2" + extension;
    if (Probelauf()) {
        plan("Ziel", "umbenennen in " + v2, c.TP, "doppelt geändert, beide behalten");
        plan("Herkunft", "umbenennen in " + v1, c.SP, "doppelt geändert, beide behalten");
    }
    // A dry run counts as renamed without touching the disk, and renamedInLevel_ is set only by a
    // real rename.
    const bool targetRenamed = Probelauf() || files_.rename(c.TP, c.Nach + v2) == 0;
    renamedInLevel_ = renamedInLevel_ || (targetRenamed && !Probelauf());
    // The source is renamed only after the target was, so a failure at the first step leaves both
    // files under their old names.
    if (!targetRenamed || (!Probelauf() && files_.rename(c.SP, c.Von + v1) != 0)) {
        // Half renamed, the target's version stands under its new name on one side only: it
        // must be kept, not taken for deleted.
        leftOpen(c.TP);
        if (targetRenamed) noteOpen(c.Nach + v2);
        return log(1, "]: -> Umbenennen zu V1,V2 nicht möglich");
    }
    acted(ActionResult::Done, "Ziel", "umbenennen in " + v2, c.TP,
          "doppelt geändert, beide behalten");
    acted(ActionResult::Done, "Herkunft", "umbenennen in " + v1, c.SP,
          "doppelt geändert, beide behalten");
    // After the renames each side holds only its own version, so V1 goes to the target and V2 to
    // the source.
    const KopieErgebnis first = Kopiere(c.Von + v1, c.Nach + v1, c.source.size);
    const KopieErgebnis second = Kopiere(c.Nach + v2, c.Von + v2, c.target.size);
    if (first != KopieErgebnis::Fehler && second != KopieErgebnis::Fehler) ++Ergebnis.entschieden;
    log(2, "]: -> Herkunft als V1, Ziel als V2 behalten");
}

}  // namespace tandrel
