#include "headless/commandline.h"

namespace tandrel {
namespace {

std::optional<DoubleChangeAnswer> answerNamed(const std::string& name) {
    if (name == "ja") return DoubleChangeAnswer::Ja;
    if (name == "nein") return DoubleChangeAnswer::Nein;
    if (name == "alles") return DoubleChangeAnswer::Alles;
    if (name == "ignorieren") return DoubleChangeAnswer::Ignorieren;
    return std::nullopt;
}

}  // namespace

std::string usageText() {
    return "Aufruf: tandrel --run [--answer ja|nein|alles|ignorieren] [--allow-mass-delete] "
           "[--dry-run] VORGANGSDATEI...";
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    if (arguments.empty() || arguments[0] != "--run") {
        line.error = "Nur --run wird ohne Oberfläche unterstützt.";
        return line;
    }
    line.run = true;
    bool optionsDone = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!optionsDone && argument == "--") {
            optionsDone = true;
        } else if (!optionsDone && argument == "--answer") {
            if (i + 1 >= arguments.size() || !(line.answer = answerNamed(arguments[i + 1]))) {
                line.error = "--answer verlangt ja, nein, alles oder ignorieren.";
                return line;
            }
            ++i;
        } else if (!optionsDone && argument == "--allow-mass-delete") {
            line.allowMassDelete = true;
        } else if (!optionsDone && argument == "--dry-run") {
            line.dryRun = true;
        } else if (!optionsDone && argument.rfind("--", 0) == 0) {
            line.error = "Unbekannte Option: " + argument;
            return line;
        } else {
            line.jobFiles.push_back(argument);
        }
    }
    if (line.jobFiles.empty()) line.error = "Keine Vorgangsdatei angegeben.";
    return line;
}

}  // namespace tandrel
