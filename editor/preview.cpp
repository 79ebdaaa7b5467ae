/*
 * Runs a pair's planning pass and turns what it reports into entries for display. previewPair
 * builds a run whose context holds two collectors: PreviewSink takes the planned actions,
 * PreviewDialogs the messages. It then works through mainThread's tasks until the run reports its
 * end. Only after that are the actions grouped and completed with size and date from the disk.
 * Both collectors lock their lists, so the run may report from another thread.
 */
#include "editor/preview.h"

#include <chrono>
#include <mutex>

#include "jobs/pairrun.h"
#include "support/buildinfo.h"
#include "support/fileio.h"
#include "support/logwriter.h"
#include "support/taskqueue.h"

namespace tandrel {
namespace {

// These names serve as group keys and as headings, and the first two are also compared with the
// direction of a planned action; changing one of those two would move copies to "Sonstiges".
const std::string kVonNach = "Herkunft -> Ziel";
const std::string kNachVon = "Ziel -> Herkunft";
const std::string kLoeschen = "Löschen";
const std::string kRueckfrage = "Rückfrage";
const std::string kSonstiges = "Sonstiges";

// Collects what the run would show; questions are left unanswered, as nothing is done.
class PreviewDialogs : public Dialogs {
public:
    void showError(const std::string&, const std::string& text) override { note(text); }
    void showWarning(const std::string&, const std::string& text) override { note(text); }
    LogFailureAnswer askLogFailure(const std::string&, const std::string&) override {
        return LogFailureAnswer::Ignore;
    }
    DoubleChangeAnswer askDoubleChange(const std::string&, const std::string&) override {
        return DoubleChangeAnswer::Closed;
    }
    bool askGoAhead(const std::string&, const std::string&) override { return false; }
    bool chooseJobFile(std::string&) override { return false; }

    std::vector<std::string> take() {
        std::lock_guard hold(mutex_);
        // The list is moved out while the lock is still held. The collector is not meant to be
        // read again, so this is called once, after the run has ended.
        return std::move(messages_);
    }

private:
    void note(const std::string& text) {
        std::lock_guard hold(mutex_);
        std::string line = text;
        for (char& c : line)
            if (c == '\r') c = ' ';
        messages_.push_back(line);
    }
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

class PreviewSink : public PlanSink {
public:
    void planned(int32_t, const PlannedAction& action) override {
        std::lock_guard hold(mutex_);
        actions_.push_back(action);
    }
    std::vector<PlannedAction> take() {
        std::lock_guard hold(mutex_);
        return std::move(actions_);
    }

private:
    std::mutex mutex_;
    std::vector<PlannedAction> actions_;
};

// The order of the tests decides: copies go by direction, then whatever deletes or moves a file
// counts as "Löschen". "offen lassen" is a question with Doppelt 0; with another policy it falls
// through to "Sonstiges".
std::string groupOf(const PlannedAction& a, int8_t doppelt) {
    if (a.action == "kopieren" && (a.direction == kVonNach || a.direction == kNachVon))
        return a.direction;
    if (a.action.find("löschen") != std::string::npos ||
        a.action.find("verschieben") != std::string::npos)
        return kLoeschen;
    if (a.action == "Rückfrage" || (a.action == "offen lassen" && doppelt == 0)) return kRueckfrage;
    return kSonstiges;
}

// The file the action reads or removes: the copy's source, the deleted file, the source's
// version of a double change.
std::string concernedFile(const PlannedAction& a, const TVergleichThread& pair) {
    // Folder and path are joined as they are, so the "/" between them has to be part of one of
    // them. An action without a path concerns no single file.
    if (a.path.empty()) return {};
    if (a.direction == kNachVon || a.direction == "Ziel") return pair.NachDir + a.path;
    return pair.VonDir + a.path;
}

PreviewEntry entryOf(const PlannedAction& a, const TVergleichThread& pair) {
    // The group is settled from the original action first; groupOf does not know the word
    // "nachfragen" put in below.
    PreviewEntry e{groupOf(a, pair.Doppelt), a};
    // The preview leaves a double change open only because it asks nobody; the run would ask.
    if (e.group == kRueckfrage && a.action == "offen lassen") e.action.action = "nachfragen";
    FileInfo info;
    const std::string file = concernedFile(a, pair);
    // If the file is gone or cannot be examined, the entry keeps its defaults, size -1 and date 0,
    // and is still shown.
    if (!file.empty() && statPath(file, info) == PathState::Exists) {
        e.date = fromTimespec(info.lastWrite);
        if (info.type != EntryType::Folder) e.size = info.size;
    }
    return e;
}

}  // namespace

const std::vector<std::string>& previewGroups() {
    static const std::vector<std::string> groups = {kVonNach, kNachVon, kLoeschen, kRueckfrage,
                                                    kSonstiges};
    return groups;
}

Preview previewPair(const TVergleichThread& pair, const ProgramPlaces& places, const Clock& clock,
                    const std::atomic<bool>* cancel) {
    Preview preview;
    MainSettings settings;
    // Without the settings no run is made; the reason comes back as the only message.
    if (const IniResult read = readMainSettings(places, settings); !read) {
        preview.messages.push_back(read.message);
        return preview;
    }
    PreviewDialogs dialogs;
    LogWriter log(clock, dialogs, buildTag());
    FixedTextWidth width;
    TaskQueue mainThread;
    PreviewSink sink;
    const RunContext context{log,   dialogs, clock, width, mainThread,        nullptr,
                             &sink, {},      {},    {},    WhenPairBusy::Wait};
    bool ended = false;
    Vergleiche* run = createPairRun(context, pair, settings.Run, places);
    // Set before Start, so that even a pass that ends at once is noticed; nothing else sets ended.
    run->setOnTerminate([&ended](Vergleiche&) { ended = true; });
    // Returns before the wait below, which only the callback could end.
    if (std::string failure; !run->Start(failure)) {
        preview.messages.push_back("Vorschau nicht gestartet: " + failure);
        return preview;
    }
    bool terminated = false;
    while (!ended) {
        // Terminate is asked for once, then the loop goes on until the run has really ended: the
        // run's context refers to log, dialogs, queue and sink on this stack, and leaving earlier
        // would pull them from under it.
        if (cancel && *cancel && !terminated) {
            run->Terminate();
            terminated = true;
        }
        // The limited wait brings the loop back to look at cancel even when no task arrives.
        mainThread.waitAndRun(std::chrono::milliseconds(100));
    }
    // After a cancel this holds the actions planned up to then, so the result may be incomplete.
    for (const PlannedAction& a : sink.take()) preview.entries.push_back(entryOf(a, pair));
    preview.messages = dialogs.take();
    return preview;
}

}  // namespace tandrel
