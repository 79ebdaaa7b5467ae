#include "headless/commandline.h"

#include <strings.h>

#include "engine/vergleiche.h"
#include "jobs/tandrelcore.h"
#include "support/buildinfo.h"

namespace tandrel {
namespace {

std::optional<DoubleChangeAnswer> answerNamed(const std::string& name) {
    const auto is = [&](const char* answer) { return strcasecmp(name.c_str(), answer) == 0; };
    if (is("ja")) return DoubleChangeAnswer::Ja;
    if (is("nein")) return DoubleChangeAnswer::Nein;
    if (is("alles")) return DoubleChangeAnswer::Alles;
    if (is("ignorieren")) return DoubleChangeAnswer::Ignorieren;
    return std::nullopt;
}

// "--name=value" gives the value; "--name" alone gives the next argument, if any.
std::optional<std::string> valueOf(const std::vector<std::string>& arguments, size_t& i,
                                   const std::string& name) {
    const std::string& argument = arguments[i];
    if (argument.size() > name.size() && argument.compare(0, name.size() + 1, name + "=") == 0)
        return argument.substr(name.size() + 1);
    if (i + 1 >= arguments.size()) return std::nullopt;
    return arguments[++i];
}

bool isOption(const std::string& argument, const std::string& name) {
    return argument == name || argument.rfind(name + "=", 0) == 0;
}

// Reads one option at i; false with the line's error set when it is wrong.
bool readOption(const std::vector<std::string>& arguments, size_t& i, CommandLine& line) {
    const std::string& argument = arguments[i];
    if (argument == "--run") {
        line.run = true;
    } else if (argument == "--help" || argument == "-h") {
        line.help = true;
    } else if (argument == "--version") {
        line.version = true;
    } else if (argument == "--allow-mass-delete") {
        line.allowMassDelete = true;
    } else if (argument == "--dry-run") {
        line.dryRun = true;
    } else if (isOption(argument, "--answer")) {
        const std::optional<std::string> value = valueOf(arguments, i, "--answer");
        if (!value || !(line.answer = answerNamed(*value))) {
            line.error = "--answer verlangt ja, nein, alles oder ignorieren.";
            return false;
        }
    } else {
        line.error = "Unbekannte Option: " + argument;
        return false;
    }
    return true;
}

}  // namespace

std::string usageText() {
    return "Aufruf: tandrel --run [OPTIONEN] VORGANGSDATEI...\n"
           "       tandrel --help | -h\n"
           "       tandrel --version";
}

std::string helpText(const ProgramPlaces& places) {
    return usageText() +
           "\n\n"
           "Tandrel hält Paare von Verzeichnissen auf gleichem Stand. Ohne Oberfläche lädt\n"
           "--run die Vorgangsdateien, führt jeden ihrer Vorgänge einmal aus (höchstens so\n"
           "viele zugleich, wie AnzSync in Main.sda erlaubt), schreibt das Ende jedes Laufs in\n"
           "seine Vorgangsdatei zurück und endet. Zeitpunkte werden geladen, aber nicht\n"
           "abgewartet. Meldungen erscheinen auf der Standardfehlerausgabe. Läuft ein\n"
           "Vorgang schon (in einem anderen Aufruf oder im Programm mit Fenster), wird er\n"
           "nicht noch einmal gestartet: \"... läuft bereits\", Rückgabewert 1.\n"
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
           "                        der Läufe zu ändern\n"
           "  --help, -h            diese Hilfe zeigen\n"
           "  --version             Version zeigen\n"
           "  --                    alles Weitere sind Vorgangsdateien\n"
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

std::string versionText(int settingsVersion) {
    return std::string(kProductName) + " " + buildTag() + "\nVersion: " + programVersion() +
           "\nEngine: " + version2() + "\nProgrammdaten: " + std::to_string(settingsVersion) +
           "\nSynchronisationsdaten: Keine Daten geladen (Speichere mit " +
           std::to_string(TandrelCore::kMaxDateiVersion) + ")\n" + kProductComment + "\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool optionsDone = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsDone || argument.empty() || argument[0] != '-' || argument == "-") {
            line.jobFiles.push_back(argument);
        } else if (argument == "--") {
            optionsDone = true;
        } else if (!readOption(arguments, i, line)) {
            return line;
        }
    }
    if (line.help || line.version) return line;
    if (!line.run)
        line.error = "Nur --run wird ohne Oberfläche unterstützt.";
    else if (line.jobFiles.empty())
        line.error = "Keine Vorgangsdatei angegeben.";
    return line;
}

}  // namespace tandrel
