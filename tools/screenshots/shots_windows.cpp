/*
 * Grabs windows that belong to runs, by starting real runs on small folders, and then the shutdown
 * window, start screen and About box directly. RunBench holds what a run needs and serves its
 * events on the GUI thread; the shoot functions start a run, wait in until() for a window with a
 * known object name, and grab it. A gate can hold a run so that its window stays up for the
 * picture.
 */
#include <sys/stat.h>
#include <utime.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>
#include <functional>
#include <future>
#include <iostream>

#include "engine/vergleiche.h"
#include "support/buildinfo.h"
#include "support/systemclock.h"
#include "support/taskqueue.h"
#include "tools/screenshots/shots.h"
#include "ui/aboutbox.h"
#include "ui/qtdialogs.h"
#include "ui/qtprogressdisplay.h"
#include "ui/shutdownwindow.h"
#include "ui/startscreen.h"

namespace tandrel {
namespace {

// Returns nullptr as long as no such window is up, so callers ask again from until().
QWidget* visibleWindow(const char* objectName) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->objectName() == objectName) return widget;
    return nullptr;
}

// Sets access and modification time alike, in seconds since 1970 UTC.
void setTime(const std::string& path, time_t seconds) {
    const utimbuf times{seconds, seconds};
    utime(path.c_str(), &times);
}

// Real runs on folders in the program folder, with the windows the program gives them.
class RunBench {
public:
    // Keeps just a reference, so the folder must outlive the bench.
    explicit RunBench(const shots::ProgramFolder& folder) : folder_(folder) {}
    // The order matters: open questions are closed and the gate is opened first, as a run waiting
    // on either could not end. Then the ends are served while the members the runs refer to still
    // exist, for at most ten seconds.
    ~RunBench() {
        dialogs_.closeAll();
        release();
        until([this] { return running_ == 0; });
    }

    // Starts a run of von and nach below the program folder; held after each folder level
    // when hold is set, until release().
    void start(const std::string& von, const std::string& nach, int8_t kind, int32_t counted,
               bool hold) {
        // Set before Start(), so the run finds it at its first folder level. It holds for the
        // whole bench, not for this run alone.
        hold_ = hold;
        VergleicheParams params;
        params.VonVerz = folder_.path() + von;
        params.NachVerz = folder_.path() + nach;
        params.Wahl = kind;
        params.Anz = counted;
        Vergleiche* run = Vergleiche::Create(context_, params);
        run->setOnTerminate([this](Vergleiche&) { --running_; });
        std::string failure;
        // Counted only when the start succeeds; a failed one is reported and leaves nothing to
        // wait for.
        if (run->Start(failure))
            ++running_;
        else
            std::cerr << "tandrel_screenshots: " << failure << "\n";
    }
    // A promise can be set only once and throws the second time. exchange() lets just the first
    // call through, so the destructor may call this again. Once open, the gate stays open for
    // later runs too.
    void release() {
        if (!released_.exchange(true)) open_.set_value();
    }
    // Handles GUI events and run ends until done, at most ten seconds.
    bool until(const std::function<bool()>& done) {
        // Work queued for the GUI thread and Qt events are served in turn; leaving out either
        // would stall the runs or the windows. done() is asked once more at the end, so a
        // condition met in the last round still counts.
        const QDeadlineTimer deadline(10000);
        while (!done() && !deadline.hasExpired()) {
            mainThread_.runPending();
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return done();
    }
    int running() const { return running_; }

private:
    // Members are made in this order and destroyed in reverse. context_ refers to those above it
    // and so must stay last.
    const shots::ProgramFolder& folder_;
    SystemClock clock_;
    QtDialogs dialogs_;
    LogWriter log_{clock_, dialogs_, buildTag()};
    FixedTextWidth width_;
    TaskQueue mainThread_;
    QtProgressDisplay progress_;
    // Atomic because the GUI thread sets it while a run's own thread reads it.
    std::atomic<bool> hold_{false};
    std::promise<void> open_;
    // Takes its future from open_, which must therefore be declared first; a shared future lets
    // several runs wait on the one gate.
    std::shared_future<void> gate_{open_.get_future().share()};
    std::atomic<bool> released_{false};
    int running_ = 0;
    RunContext context_{log_,
                        dialogs_,
                        clock_,
                        width_,
                        mainThread_,
                        &progress_,
                        nullptr,
                        [this](const std::string&) {
                            // Blocks the run, not the GUI thread, so its window can still be
                            // painted and grabbed.
                            if (hold_) gate_.wait();
                        },
                        {},
                        {},
                        WhenPairBusy::Wait};
};

void shootProgress(const QString& dir, const shots::ProgramFolder& folder) {
    // Twelve files of different sizes, from 41234 bytes (n = 1) to 54808 (n = 12).
    for (int n = 1; n <= 12; ++n)
        folder.write("Dokumente/Angebote 2026/Angebot-" + std::to_string(n) + ".odt",
                     std::string(40000 + 1234 * n, 'x'));
    folder.write("Sicherung/Dokumente/.keep", "");
    RunBench runs(folder);
    runs.start("Dokumente", "Sicherung/Dokumente", 2, 20, true);
    QWidget* window = nullptr;
    // The condition also stores the window it finds; after a timeout it is null and no picture is
    // made.
    runs.until([&] { return (window = visibleWindow("Kopie")) != nullptr; });
    if (!window) return;
    const auto* count = window->findChild<QLabel*>("AnzahlDat");
    // Waits for the label to count all twelve files. If the label is missing or never gets there,
    // the window is grabbed after ten seconds as it stands.
    runs.until([&] { return count && count->text().endsWith("12 kopiert"); });
    shots::grab(*window, dir, "fortschritt");
}

// Both texts are 18 bytes long, so the two copies differ in time and content but not in size; the
// server's is three hours newer.
void shootQuestion(const QString& dir, const shots::ProgramFolder& folder) {
    const std::string von = folder.write("Laptop/Projekte/Bericht.odt", "Fassung vom Laptop");
    const std::string nach = folder.write("Server/Projekte/Bericht.odt", "Fassung vom Server");
    setTime(von, 1765796400);   // 15.12.2025 11:00 UTC
    setTime(nach, 1765807200);  // 15.12.2025 14:00 UTC
    RunBench runs(folder);
    runs.start("Laptop", "Server", 1, 0, false);
    QWidget* box = nullptr;
    runs.until([&] { return (box = visibleWindow("Meldung")) != nullptr; });
    if (!box) return;
    shots::grab(*box, dir, "frage-doppelt");
    // The run waits for an answer, and this click gives it. The cast relies on the window named
    // "Meldung" being a message box.
    for (QAbstractButton* button : static_cast<QMessageBox*>(box)->buttons())
        if (button->text() == "Ignorieren") button->click();
    runs.until([&] { return runs.running() == 0; });
}

}  // namespace

// The progress window during a run, the question about a file changed on both sides, the
// shutdown window, the start screen and the About box.
void shootWindows(const QString& dir) {
    // Shared by both functions, which keep apart by using different subfolders.
    shots::ProgramFolder folder;
    shootProgress(dir, folder);
    shootQuestion(dir, folder);

    TShutform shutdown([] {});
    shutdown.showShutdownWindow();
    shots::grab(shutdown, dir, "herunterfahren");
    shutdown.hide();

    TStart start;
    start.showStartScreen();
    start.setStartAction("Startdateien laden");
    start.setStartPosition(20);
    shots::grab(start, dir, "startbild");
    start.closeStartScreen();

    TAboutBox about([] { return 0; });
    about.setSessionHold(
        "Abmelden und Herunterfahren werden aufgehalten über XSMP (xsm); Herunterfahren "
        "außerhalb der Sitzung über logind (höchstens 5 s), nur begrenzt");
    about.show();
    shots::grab(about, dir, "info");
    about.hide();
}

}  // namespace tandrel
