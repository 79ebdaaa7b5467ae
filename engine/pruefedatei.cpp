#include "engine/vergleiche.h"

namespace tandrel {
namespace {}  // namespace

Vergleiche::Age Vergleiche::Age::of(const FileInfo& info) {
    Age age;
    if (info.statError != 0) {
        age.unknown = true;
        age.error = info.statError;
        return age;
    }
    age.folder = info.type == EntryType::Folder;
    if (!age.folder) age.value = dosDateTimeOfUnix(info.lastWrite.tv_sec);
    age.size = info.size;
    age.lastAccess = info.lastAccess;
    return age;
}

namespace {

Vergleiche::Age ageOf(const std::string& path) {
    Vergleiche::Age age;
    FileInfo info;
    switch (statPath(path, info, &age.error)) {
        case PathState::Missing:
            return age;
        case PathState::Unknown:
            age.unknown = true;
            return age;
        case PathState::Exists:
            break;
    }
    return Vergleiche::Age::of(info);
}

std::string dateText(DosDateTime dos) {
    return dos < 1 ? "unbekannt" : logTimeStamp(dateTimeOfDos(dos));
}

void splitName(const std::string& name, std::string& base, std::string& extension) {
    const size_t dot = name.rfind('.');
    base = dot == std::string::npos ? name : name.substr(0, dot);
    extension = dot == std::string::npos ? std::string() : name.substr(dot);
}

const std::string kKeineAenderung = "]:              ... Keine Änderung";
const std::string kZugriffNachSync =
    "]:                Zugriff nach letztem Sync, trotz gelöscht unter ";
const std::string kNichtGeloescht = "]:                Nicht gelöscht, ";

}  // namespace

// Both ages are those the walk found when it listed the level: a file is looked at again only
// by the action taken on it, whose own open or look finds it if it has gone since.
void Vergleiche::PruefeDatei(const FileInfo& E, const std::string& Von, const std::string& Nach,
                             const std::string& Unterverz, const Age& other) {
    FileCheck c(E, Von, Nach, Unterverz);
    c.source = inTargetPass_ ? other : Age::of(E);
    c.target = inTargetPass_ ? Age::of(E) : other;
    const Age& source = c.source;
    const Age& target = c.target;
    // With one side missing, the last access of the file that exists decides whether it was
    // deleted on the other side.
    c.D = dosDateTimeOfUnix((c.As() == kDosMissing ? target : source).lastAccess.tv_sec);
    say(6, "]: Prüfe Datei: ", E.name);
    if (logs(7))
        say(7, "]: Herkunftsfile: ", dateText(c.As()), " Zielfile: ", dateText(c.At()),
            " Vergleichsdatum: ", dateText(LetztDat_));

    // An age that cannot be told is never taken for a missing file.
    if (source.unknown) return passOver(c.SP, source.error);
    if (target.unknown) return passOver(c.TP, target.error);
    switch (Art_) {
        case 1:
            // A file facing a folder of the same name is neither copied onto it nor deleted
            // as missing there.
            if ((source.folder && target.value != kDosMissing) ||
                (target.folder && source.value != kDosMissing)) {
                ++Ergebnis.fehler;
                noteFailed(c.TP);
                return say(1, "]: Übergangen, Datei und Verzeichnis gleichen Namens: ", c.TP,
                           " und ", c.SP);
            }
            return zweiWege(c);
        case 2:
            return einWeg(c);
        case 3:
            return archiv(c);
        default:
            return;
    }
}

Vergleiche::Age Vergleiche::listedAge(const std::string& name, const std::string& TP) const {
    FileInfo info;
    int error = 0;
    switch (lookupTarget(name, TP, info, error)) {
        case PathState::Missing:
            return Age{};
        case PathState::Unknown: {
            Age age;
            age.unknown = true;
            age.error = error;
            return age;
        }
        case PathState::Exists:
            break;
    }
    return Age::of(info);
}

void Vergleiche::zweiWege(const FileCheck& c) {
    const DosDateTime As = c.As();
    const DosDateTime At = c.At();
    const DosDateTime L = LetztDat_;
    const DosDateTime D = c.D;
    const std::string& name = c.E.name;
    if (As == At) return log(6, kKeineAenderung);
    if ((At > L && As > L) || leftOpenBefore(c)) {
        say(1, "]: Doppelt geändert: ", c.TP, " und ", c.SP);
        return doppeltGeaendert(c);
    }
    if (As > At && At == kDosMissing) {
        const std::string kept = L < D ? std::string() : keptAsNew(c.SP, c.source.lastAccess);
        if (!(L < D) && kept.empty()) return planDeletion(c.E, c.SP, c.TP, true);
        because("neu in Herkunft");
        Kopiere(c.SP, c.TP, c.E.size, &c.target);
        say(2, "]: Kopiert: ", name, " aus Verzeichnis ", c.Von);
        return log(7, kept.empty() ? kZugriffNachSync + c.Nach : kNichtGeloescht + kept);
    }
    if (As > At) {
        because("neuer in Herkunft");
        Kopiere(c.SP, c.TP, ageOf(c.SP).size, &c.target);
        say(2, "]: Kopiert: ", name, " aus Verzeichnis ", c.Von);
        return log(7, "]:              Andere Version vor letztem Sync geändert");
    }
    if (As == kDosMissing) {
        const std::string kept = L < D ? std::string() : keptAsNew(c.TP, c.target.lastAccess);
        if (!(L < D) && kept.empty()) return planDeletion(c.E, c.TP, c.SP, false);
        because("neu in Ziel");
        Kopiere(c.TP, c.SP, c.E.size, &c.source);
        say(2, "]: Kopiert: ", name, " aus Verzeichnis ", c.Nach);
        return log(7, kept.empty() ? kZugriffNachSync + c.Von : kNichtGeloescht + kept);
    }
    because("neuer in Ziel");
    Kopiere(c.TP, c.SP, ageOf(c.TP).size, &c.source);
    say(2, "]: Kopiert: ", name, " aus Verzeichnis ", c.Nach);
    log(7, "]:                Andere Version nach letztem Sync geändert");
}

// A double change the last run left open stays one until it is decided, however old both
// versions have become since.
bool Vergleiche::leftOpenBefore(const FileCheck& c) const {
    if (!memoryMatches_ || c.As() == kDosMissing || c.At() == kDosMissing) return false;
    const auto relative = relativeOf(c.TP);
    return relative && memory_.leftOpen(pathHash(*relative));
}

void Vergleiche::doppeltGeaendert(const FileCheck& c) {
    int8_t DoppeltAkt = Doppelt_;
    if (DoppeltAkt == 0) {
        DoppeltAkt = askUser(c);
        log(2, "]: (Auswahl durch Benutzer)");
    }
    because("doppelt geändert");
    switch (DoppeltAkt) {
        case 1:
            if (c.At() > c.As())
                decided(c, Kopiere(c.TP, c.SP, c.E.size, &c.source));
            else
                decided(c, Kopiere(c.SP, c.TP, c.E.size, &c.target));
            return log(2, "]: -> Neueren kopiert");
        case 2:
            decided(c, Kopiere(c.SP, c.TP, c.E.size, &c.target));
            return log(2, "]: -> Herkunft behalten");
        case 3:
            decided(c, Kopiere(c.TP, c.SP, c.E.size, &c.source));
            return log(2, "]: -> Ziel behalten");
        case 4:
            return beideBehalten(c);
        case 5:
            leftOpen(c.TP);
            return log(2, "]: -> Keine Aktion");
        default:
            return leftOpen(c.TP);
    }
}

// A decision whose copy failed is still open: the next run must not settle it by age.
void Vergleiche::decided(const FileCheck& c, KopieErgebnis result) {
    if (result == KopieErgebnis::Fehler) return leftOpen(c.TP);
    // A version removed while the run was under way: the next run judges what is left.
    if (result == KopieErgebnis::Verschwunden) return;
    ++Ergebnis.entschieden;
}

void Vergleiche::leftOpen(const std::string& path) {
    ++Ergebnis.offen;
    noteOpen(path);
    plan("Herkunft, Ziel", "offen lassen", path, "doppelt geändert");
}

int8_t Vergleiche::askUser(const FileCheck& c) {
    const std::string text =
        "Die Datei " + c.Unterverz + c.E.name + "\r" + "wurde sowohl im Verzeichnis" + "\r" +
        "1: " + c.Von + "\r" + "   (geändert " + systemDateTime(dateTimeOfDos(c.As())) + ")" +
        "\r" + "als auch im Verzeichnis" + "\r" + "2: " + c.Nach + "\r" + "   (geändert " +
        systemDateTime(dateTimeOfDos(c.At())) + ")" + "\r" + "geändert." + "\r" + "\r" +
        " Soll die Datei im Verzeichnis 1 erhalten bleiben?" + "\r" + "\r" +
        "Ja: 1 auf 2 kopieren, Nein: 2 auf 1 kopieren," + "\r" +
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
    return 0;
}

// Both versions stay: the source's as " V1", the target's as " V2", each on both sides.
void Vergleiche::beideBehalten(const FileCheck& c) {
    std::string base;
    std::string extension;
    splitName(c.E.name, base, extension);
    const std::string v1 = c.Unterverz + base + " V1" + extension;
    const std::string v2 = c.Unterverz + base + " V2" + extension;
    if (Probelauf()) {
        plan("Ziel", "umbenennen in " + v2, c.TP, "doppelt geändert, beide behalten");
        plan("Herkunft", "umbenennen in " + v1, c.SP, "doppelt geändert, beide behalten");
    }
    const bool targetRenamed = Probelauf() || renameFile(c.TP, c.Nach + v2) == 0;
    renamedInLevel_ = renamedInLevel_ || (targetRenamed && !Probelauf());
    if (!targetRenamed || (!Probelauf() && renameFile(c.SP, c.Von + v1) != 0)) {
        // Half renamed, the target's version stands under its new name on one side only: it
        // must be kept, not taken for deleted.
        leftOpen(c.TP);
        if (targetRenamed) noteOpen(c.Nach + v2);
        return log(1, "]: -> Umbenennen zu V1,V2 nicht möglich");
    }
    const KopieErgebnis first = Kopiere(c.Von + v1, c.Nach + v1, c.E.size);
    const KopieErgebnis second = Kopiere(c.Nach + v2, c.Von + v2, c.E.size);
    if (first != KopieErgebnis::Fehler && second != KopieErgebnis::Fehler) ++Ergebnis.entschieden;
    log(2, "]: -> Herkunft als V1, Ziel als V2 behalten");
}

void Vergleiche::einWeg(const FileCheck& c) {
    const DosDateTime L = LetztDat_;
    if (c.At() > L && Doppelt_ != 0) {
        because("Ziel geändert");
        Kopiere(c.SP, c.TP, c.E.size, &c.target);
        return say(2, "]: Wegen Ziel kopiere ", c.E.name, " aus ", c.Unterverz);
    }
    if (c.As() > L && (Doppelt_ == 0 || Doppelt_ == 2)) {
        because("Herkunft geändert");
        Kopiere(c.SP, c.TP, c.E.size, &c.target);
        return say(2, "]: Herkunft kopiere ", c.E.name, " aus ", c.Unterverz);
    }
    log(6, kKeineAenderung);
}

void Vergleiche::archiv(const FileCheck& c) {
    if (Doppelt_ == 0 && !(c.As() > LetztDat_)) return log(6, kKeineAenderung);
    because(Doppelt_ == 0 ? "Herkunft geändert" : "Archiv gesamt");
    Kopiere(c.SP, c.TP, c.E.size, &c.target);
    say(2, "]: Archiv kopiere ", c.E.name, " aus ", c.Unterverz);
}

}  // namespace tandrel
