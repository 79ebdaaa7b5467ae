/*
 * Turns the argument strings into a CommandLine and builds the usage, help and version texts.
 * parseCommandLine asks getopt_long for one option at a time and hands the result to readOption,
 * which deals with operands, errors and shortened long options before readValue or readFlag stores
 * the rest. They all fill the same CommandLine, and the first false ends the parse with what was
 * read so far. Between the calls the state lives in getopt's globals optind, optarg and optopt, so
 * two threads must not parse at once and each result has to be used before the next one is
 * fetched.
 */
#include "headless/commandline.h"

#include <getopt.h>
#include <strings.h>

#include <cstring>

#include "engine/vergleiche.h"
#include "jobs/tandrelcore.h"
#include "support/buildinfo.h"

namespace tandrel {
namespace {

// Case is ignored, so "JA" and "ja" give the same answer. Anything else, an empty string included,
// gives nullopt, which readValue turns into an error. DoubleChangeAnswer::Closed has no word here:
// it cannot be asked for, only result from leaving --answer out.
std::optional<DoubleChangeAnswer> answerNamed(const std::string& name) {
    const auto is = [&](const char* answer) { return strcasecmp(name.c_str(), answer) == 0; };
    if (is("ja")) return DoubleChangeAnswer::Ja;
    if (is("nein")) return DoubleChangeAnswer::Nein;
    if (is("alles")) return DoubleChangeAnswer::Alles;
    if (is("ignorieren")) return DoubleChangeAnswer::Ignorieren;
    return std::nullopt;
}

// The ids start above the range of a char so that they cannot collide with the letters of the
// short options or with the 1, '?' and ':' that getopt_long returns. unknownOption also relies on
// this: an optopt below kRun has to be a letter.
enum OptionId { kRun = 256, kVersion, kAllowMassDelete, kDryRun, kAnswer, kFormat };

// The null third column makes getopt_long return the fourth one as its result. help, verbose and
// quiet return their short letters, so both spellings reach the same case in readFlag. The row of
// zeros ends the table and must stay last. A new flag also needs a case in readFlag; a new option
// with a value needs a branch in readValue and in the last test of readOption.
const option kOptions[] = {
    {"run", no_argument, nullptr, kRun},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"allow-mass-delete", no_argument, nullptr, kAllowMassDelete},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"answer", required_argument, nullptr, kAnswer},
    {"format", required_argument, nullptr, kFormat},
    {"verbose", no_argument, nullptr, 'v'},
    {"quiet", no_argument, nullptr, 'q'},
    {nullptr, 0, nullptr, 0},
};

// Leading "-": operands come back in their place as option 1, whatever POSIXLY_CORRECT says;
// ":" a missing value as ':'.
constexpr const char* kShortOptions = "-:hvq";

// Serves both for a word that answerNamed does not know and for a value left out altogether;
// kBadFormat is used the same way.
const std::string kBadAnswer = "--answer verlangt ja, nein, alles oder ignorieren.";
const std::string kBadFormat = "--format verlangt text oder json.";

// The argument that held the long option just read: the one before its value when the value
// was an argument of its own.
std::string longOptionArgument(char** argv, const option& read) {
    // Compares pointers, not text. After "--answer ja" optarg is the argument just before optind,
    // so the option stands two back. After "--answer=ja" optarg points into the middle of that
    // argument, the pointers differ, and the option stands one back.
    const bool separateValue = read.has_arg == required_argument && optarg == argv[optind - 1];
    return argv[optind - (separateValue ? 2 : 1)];
}

// A long option is only taken as it is spelled: a script's abbreviation would break when a
// later option shares its beginning.
bool spelledOut(const std::string& argument, const option& read) {
    // For "--answer=ja" the '=' is at 8, so 6 characters from position 2 give "answer". Without
    // '=' find returns npos, and the count stays so large that substr takes everything to the end.
    // "--dry" gives "dry", which is not "dry-run", and is refused. The argument must have at least
    // its two dashes, or substr throws.
    return argument.substr(2, argument.find('=') - 2) == read.name;
}

std::string unknownOption(char** argv) {
    // An unknown letter is in optopt, and only the letter is named because it may stand in a group
    // such as -vx. For an unknown or ambiguous long option optopt is 0, and for "--run=1" it is
    // kRun; both go on to the next line, which names the whole argument.
    if (optopt > 0 && optopt < kRun) return "Unbekannte Option: -" + std::string(1, char(optopt));
    return std::string("Unbekannte Option: ") + argv[optind - 1];
}

// Only for kAnswer and kFormat: any id but kAnswer is read as a format. When an option is
// repeated, the last value counts.
bool readValue(int id, const char* value, CommandLine& line) {
    if (id == kAnswer) {
        line.answer = answerNamed(value);
        if (!line.answer) line.error = kBadAnswer;
    } else if (strcmp(value, "json") == 0 || strcmp(value, "text") == 0) {
        // Assigned rather than only set, so that "--format=json --format=text" ends as text.
        // Unlike the answers, the format names must be in lower case.
        line.json = strcmp(value, "json") == 0;
    } else {
        line.error = kBadFormat;
    }
    // Works as the result because the error is still empty on entry: the parse stops at the first
    // one.
    return line.error.empty();
}

// The switches are only ever turned on, so repeating one changes nothing.
bool readFlag(int id, CommandLine& line) {
    switch (id) {
        case kRun:
            line.run = true;
            break;
        case 'h':
            line.help = true;
            break;
        case kVersion:
            line.version = true;
            break;
        case kAllowMassDelete:
            line.allowMassDelete = true;
            break;
        case kDryRun:
            line.dryRun = true;
            break;
        case 'v':
        case 'q': {
            const Verbosity wanted = id == 'v' ? Verbosity::Verbose : Verbosity::Quiet;
            // Normal means that neither option has been seen yet. "-v -v" passes, while "-v -q"
            // fails in either order.
            if (line.verbosity != Verbosity::Normal && line.verbosity != wanted) {
                line.error = "-v und -q schließen einander aus.";
                return false;
            }
            line.verbosity = wanted;
            break;
        }
        default:
            return false;
    }
    return true;
}

// Reads what getopt_long returned; false with the line's error set when it is wrong.
bool readOption(int id, int index, char** argv, CommandLine& line) {
    // An operand, handed out in its place because of the leading "-" in kShortOptions. Job files
    // therefore keep their order and may stand between options.
    if (id == 1) {
        line.jobFiles.push_back(optarg);
        return true;
    }
    if (id == '?') {
        line.error = unknownOption(argv);
        return false;
    }
    if (id == ':') {
        // optopt holds the id of the option whose value is missing. Only two options take one, so
        // whatever is not kFormat is --answer; a third would need its own message here.
        line.error = optopt == kFormat ? kBadFormat : kBadAnswer;
        return false;
    }
    // A short option leaves index at -1 and has no spelling to check. getopt_long itself accepts
    // an unambiguous beginning such as "--dry" for "--dry-run", and this is where it is turned
    // down.
    if (index >= 0) {
        const std::string argument = longOptionArgument(argv, kOptions[index]);
        if (!spelledOut(argument, kOptions[index])) {
            line.error = "Unbekannte Option: " + argument;
            return false;
        }
    }
    if (id == kAnswer || id == kFormat) return readValue(id, optarg, line);
    return readFlag(id, line);
}

}  // namespace

// Has no line break at its end; helpText adds its own before going on.
std::string usageText() {
    return "Aufruf: tandrel\n"
           "       tandrel Boot\n"
           "       tandrel VORGANGSDATEI\n"
           "       tandrel --run [OPTIONEN] VORGANGSDATEI...\n"
           "       tandrel --help | -h\n"
           "       tandrel --version";
}

// Much of this text restates rules kept in code and has to change with them: the options in
// kOptions, the words in answerNamed, the return values in runJobs. The file names are appended
// directly to places.settings and places.state, so the paths shown are right only if both end with
// a separator.
std::string helpText(const ProgramPlaces& places) {
    return usageText() +
           "\n\n"
           "Tandrel hält Paare von Verzeichnissen auf gleichem Stand.\n"
           "\n"
           "  tandrel               startet das Programm mit Fenster und Symbol im Infobereich\n"
           "                        (tandrel-desktop im selben Verzeichnis)\n"
           "  tandrel Boot          ebenso, ohne das Fenster zu zeigen; die Aufträge mit\n"
           "                        Booten=1 laufen nach der Startphase (so startet der\n"
           "                        Eintrag \"Beim Anmelden starten\")\n"
           "  tandrel VORGANGSDATEI öffnet die Vorgangsdatei im Programm, im schon laufenden,\n"
           "                        wenn es läuft (so öffnet der Dateimanager .kvd-Dateien)\n"
           "\n"
           "Ohne Oberfläche lädt --run die Vorgangsdateien, führt jeden ihrer Vorgänge einmal\n"
           "aus (höchstens so viele zugleich, wie AnzSync in Main.sda erlaubt), schreibt das\n"
           "Ende jedes Laufs in seine Vorgangsdatei zurück und endet. Zeitpunkte werden geladen,\n"
           "aber nicht abgewartet. Jeder Lauf hat eine Nummer [N]; er meldet Beginn und Ende\n"
           "auf der Standardausgabe. Jede fehlgeschlagene Kopie oder Löschung und jeder\n"
           "übergangene Eintrag steht mit dem Grund auf der Standardfehlerausgabe\n"
           "(\"[N] Fehler: ...\"), ebenso offen gebliebene doppelte Änderungen (\"[N] Offen: "
           "...\")\n"
           "und alle Meldungen. Ist die Standardfehlerausgabe ein Terminal, zeigt je laufendem\n"
           "Vorgang eine Zeile den Fortschritt, mit Anteil und Restzeit, sobald ein früherer Lauf\n"
           "die Einträge gezählt hat. Läuft ein Vorgang schon (in einem anderen Aufruf oder im\n"
           "Programm mit Fenster), wird er nicht noch einmal gestartet: \"... läuft bereits\",\n"
           "Rückgabewert 1.\n"
           "\n"
           "Optionen:\n"
           "  --run                 die Vorgangsdateien laden und einmal ausführen\n"
           "  --answer ANTWORT      entscheidet Dateien, die auf beiden Seiten geändert wurden\n"
           "  --answer=ANTWORT      (Groß- und Kleinschreibung egal):\n"
           "                          ja          Herkunft auf Ziel kopieren\n"
           "                          nein        Ziel auf Herkunft kopieren\n"
           "                          alles       beide behalten (als V1 und V2)\n"
           "                          ignorieren  nichts tun\n"
           "                        Ohne --answer bleiben solche Dateien unverändert (offen).\n"
           "  --allow-mass-delete   auch Läufe ausführen, die mehr als die Hälfte der Dateien\n"
           "                        einer Seite (mindestens 10) entfernen würden oder deren\n"
           "                        eine Seite leer ist, obwohl sie beim letzten Lauf Dateien\n"
           "                        enthielt; ohne diese Option werden sie verweigert\n"
           "  --dry-run             Probelauf: je Aktion eine Zeile (Richtung, Aktion, Pfad,\n"
           "                        Grund), ohne Dateien, Vorgangsdateien oder das Gedächtnis\n"
           "                        der Läufe zu ändern; die Zahlen am Ende sagen, was ein\n"
           "                        Lauf täte\n"
           "  -v, --verbose         auch jede ausgeführte Aktion zeigen, eine Zeile je Aktion\n"
           "                        wie beim Probelauf\n"
           "  -q, --quiet           nur Fehler, offene doppelte Änderungen und Meldungen\n"
           "  --format=json         auf der Standardausgabe je Aktion und je Laufende ein\n"
           "  --format json         JSON-Objekt in einer Zeile, am Schluss eines mit den\n"
           "                        Summen und dem Rückgabewert (--format=text: wie ohne)\n"
           "  --help, -h            diese Hilfe zeigen\n"
           "  --version             Version zeigen\n"
           "  --                    alles Weitere sind Vorgangsdateien\n"
           "\n"
           "Namen in den Zeilen einer Aktion: Pfade mit Steuerzeichen, \\, \" oder Bytes, die\n"
           "kein gültiges UTF-8 sind, stehen in \"...\" mit Escapes wie bei\n"
           "ls --quoting-style=c (\\n, \\t, \\\\, \\\", sonst \\ und drei Oktalziffern je Byte);\n"
           "andere Namen unverändert. So bleibt jede Aktion eine Zeile.\n"
           "\n"
           "JSON: {\"type\":\"action\",\"run\":N,\"result\":\"planned|done|failed|open\",\n"
           "\"direction\",\"action\",\"path\",\"reason\"}; "
           "{\"type\":\"run\",\"run\":N,\"source\",\n"
           "\"target\",\"result\":\"completed|failed|aborted\",\"dry_run\",\"counts\"}; zuletzt\n"
           "{\"type\":\"end\",\"status\",\"runs\",\"dry_run\",\"counts\"}. counts: kopiert,\n"
           "geloescht, entschieden, offen, fehler, verweigert. Bytes, die kein gültiges UTF-8\n"
           "sind, werden zu U+FFFD; ein Pfad mit solchen hat zusätzlich \"path_hex\" (bzw.\n"
           "\"source_hex\", \"target_hex\") mit seinen Bytes in Hexadezimalziffern.\n"
           "\n"
           "Rückgabewerte:\n"
           "  0  alle Läufe vollständig beendet\n"
           "  1  ein Lauf wurde abgebrochen oder nicht gestartet, oder er hat einen Teil "
           "ausgelassen,\n"
           "     weil ein Laufwerk nicht das des letzten Laufs ist\n"
           "  2  falscher Aufruf, oder eine Vorgangsdatei fehlt oder hat keinen ladbaren Vorgang\n"
           "  3  beendet, aber mit Fehlern oder offenen doppelten Änderungen\n"
           "\n"
           "Ablage: mit der Variablen TANDREL_HOME oder einer Main.sda neben dem Programm\n"
           "alles in diesem einen Ordner; sonst die Einstellungen in $XDG_CONFIG_HOME/tandrel\n"
           "(~/.config/tandrel), Protokoll und Laeufe in $XDG_STATE_HOME/tandrel\n"
           "(~/.local/state/tandrel) und neue Vorgangsdateien im Ordner Tandrel der\n"
           "Dokumente. Den Ordner ~/.local/share/tandrel früherer Versionen verschiebt der\n"
           "erste Start dorthin. Jetzt:\n"
           "  Einstellungen  " +
           places.settings +
           "Main.sda\n"
           "  Protokoll      " +
           places.state +
           "Main.log (wenn LDat keine andere Datei nennt; ab LLev 1)\n"
           "  Laeufe         " +
           places.state +
           "Laeufe (was jeder Vorgang von seinem letzten Lauf weiß;\n"
           "                 fehlt es, löscht der nächste Lauf nichts)\n";
}

// No job file is loaded for this, so the line on the synchronisation data is fixed except for the
// format version used for saving.
std::string versionText(int settingsVersion) {
    return std::string(kProductName) + " " + buildTag() + "\nVersion: " + programVersion() +
           "\nEngine: " + version2() + "\nProgrammdaten: " + std::to_string(settingsVersion) +
           "\nSynchronisationsdaten: Keine Daten geladen (Speichere mit " +
           std::to_string(TandrelCore::kMaxDateiVersion) + ")\n" + kProductComment + "\n";
}

// Expects the arguments without the program's name. A caller must look at error first: after a
// failure the other fields hold only what was read before it.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    // getopt_long takes the first entry for the program's name and skips it; without this one the
    // first real argument would be lost.
    std::vector<std::string> owned{"tandrel"};
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into owned, so it must be complete before this loop and must not grow
    // afterwards. jobFiles receives copies, so nothing in the result points here after the return.
    for (std::string& argument : owned) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(owned.size());
    optind = 0;  // glibc: start afresh, also after an earlier parse
    opterr = 0;  // the errors are said in this program's words
    for (;;) {
        // Reset in each round because getopt_long writes it only for long options. In "--run -v"
        // the -v would otherwise be checked against the spelling of --run.
        int index = -1;
        const int id = getopt_long(argc, argv.data(), kShortOptions, kOptions, &index);
        if (id == -1) break;
        if (!readOption(id, index, argv.data(), line)) return line;
    }
    // What follows "--".
    for (int i = optind; i < argc; ++i) line.jobFiles.push_back(argv[i]);
    // --help and --version need neither --run nor a job file. A wrong option still wins over them,
    // even one that comes later, because the loop has then already returned.
    if (line.help || line.version) return line;
    // Reached with no arguments at all too. If both --run and the job file are missing, only --run
    // is mentioned.
    if (!line.run)
        line.error = "Nur --run wird ohne Oberfläche unterstützt.";
    else if (line.jobFiles.empty())
        line.error = "Keine Vorgangsdatei angegeben.";
    return line;
}

}  // namespace tandrel
