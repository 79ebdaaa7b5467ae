/*
 * Sets up a core on a temporary program folder, writes the settings and job files it loads, and
 * reads back its log. Runs work on real threads but end through tasks on mainThread, so a test
 * must let finishRuns work that queue before it looks at results.
 */
#include "tests/fakes/corefixture.h"

#include <algorithm>
#include <clocale>
#include <filesystem>

namespace tandrel::test {

// The locale belongs to the whole process, so it is set anew for each test. Main.sda has to exist
// before IniLesen is called.
CoreFixture::CoreFixture() {
    std::setlocale(LC_ALL, "C");
    writeSettings();
    log.Reset(dir.path(), 1);
    core.IniLesen();
}

// Runs use the fixture's members, so they are waited for before those are destroyed.
CoreFixture::~CoreFixture() {
    finishRuns();
}

// The further lines land in [Allgemein] unless they open a section of their own.
void CoreFixture::writeSettings(const std::string& more) {
    writeFile(dir / "Main.sda", "[Allgemein]\nLLev=9\n" + more);
}

std::string CoreFixture::jobFile(const std::string& name, const std::string& text) const {
    writeFile(dir / name, text);
    return dir / name;
}

std::string CoreFixture::simpleJob(const std::string& name,
                                   const std::vector<std::pair<std::string, std::string>>& pairs,
                                   const std::string& pairKeys) const {
    std::string text = "[Allgemein]\nAnzahl=" + std::to_string(pairs.size()) + "\nVersion=2\n";
    for (size_t i = 0; i < pairs.size(); ++i) {
        std::filesystem::create_directories(pairs[i].first);
        std::filesystem::create_directories(pairs[i].second);
        // Sections count from 1. pairKeys must end with a newline, or the next section header
        // would join its last line.
        text += "[Vorgang " + std::to_string(i + 1) + "]\nHerkunft=" + pairs[i].first +
                "\nZiel=" + pairs[i].second + "\nUnterverzeichnisse=1\n" + pairKeys;
    }
    return jobFile(name, text);
}

TVorgangsliste& CoreFixture::load(const std::string& path) {
    TVorgangsliste& file = core.addJobFile(path);
    core.oeffnen(file);
    return file;
}

int CoreFixture::running() const {
    int count = 0;
    for (const TVorgangsliste& file : core.jobFiles())
        for (const TVergleichThread& pair : file.Paare) count += pair.Handle != nullptr;
    return count;
}

void CoreFixture::removeAllJobFiles() {
    while (!core.jobFiles().empty()) core.VorgangLoeschenClick(1);
}

void CoreFixture::endStartPhase() {
    while (core.inStartPhase()) core.Timer1Timer();
}

void CoreFixture::restartCore() {
    finishRuns();
    // emplace destroys the old core before it builds the new one, so no run may be left by then.
    coreHolder.emplace(context);
    core.IniLesen();
}

void CoreFixture::finishRuns() {
    // The deadline keeps a run that never ends from hanging the test; after it, the wait is given
    // up without a failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (core.runningCount() > 0 && std::chrono::steady_clock::now() < deadline)
        mainThread.waitAndRun(std::chrono::milliseconds(50));
    mainThread.runPending();
}

std::vector<std::string> CoreFixture::logLines(const std::string& prefix) const {
    std::vector<std::string> result;
    for (const std::string& line : logTexts(dir / "Main.log")) {
        // The prefix is compared just behind the first ")". In a line without one, npos + 1 wraps
        // to 0 and the comparison starts at the beginning.
        const size_t text = line.find(')') + 1;
        if (line.compare(text, prefix.size(), prefix) == 0) result.push_back(line);
    }
    return result;
}

bool CoreFixture::logged(const std::string& line) const {
    const std::vector<std::string> lines = logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace tandrel::test
