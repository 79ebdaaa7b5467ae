/*
 * Turns TandrelEdit's command line into a job file, a request for help or an error text, and tells
 * from the environment whether windows can be shown.
 */
#include "editor/editorarguments.h"

#include <cstdlib>

namespace tandrel {

// The loop runs on after an error: a later error replaces the earlier one, and a help option still
// counts.
EditorArguments parseEditorArguments(const std::vector<std::string>& arguments) {
    EditorArguments parsed;
    for (const std::string& argument : arguments) {
        if (argument == "-h" || argument == "--help") {
            parsed.help = true;
        } else if (argument == "nil") {
            // what the main window passes without a job file
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone "-" does not get here, as it is too short, and is taken as a file name.
            parsed.error = "TandrelEdit: unbekannte Option " + argument;
        } else if (!parsed.file.empty()) {
            parsed.error = "TandrelEdit: nur eine Vorgangsdatei";
        } else {
            parsed.file = argument;
        }
    }
    return parsed;
}

std::string editorUsage() {
    return "Aufruf: TandrelEdit [VORGANGSDATEI]\n"
           "Bearbeitet eine Vorgangsdatei (*.kvd) von Tandrel; ohne Datei beginnt eine neue.\n"
           "Eine neue Datei übergibt der Editor beim Speichern dem laufenden Tandrel, das sie\n"
           "lädt und bei jedem Start wieder lädt.\n"
           "\n"
           "  -h, --help   diese Hilfe zeigen\n"
           "\n"
           "Der Editor braucht eine grafische Oberfläche (DISPLAY oder WAYLAND_DISPLAY).\n";
}

bool editorHasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as not set.
        if (value && *value) return true;
    }
    return false;
}

}  // namespace tandrel
