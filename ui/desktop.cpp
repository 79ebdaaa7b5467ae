/*
 * Starts the desktop program and ties its parts together until the event loop ends. runDesktop
 * first settles whether it can run here, by looking for a display and for a program that already
 * holds the same runtime folder, to which it hands its job file. Then it builds clock, windows,
 * session layer and program as locals, connects them through callbacks and signals, starts the
 * program and enters the loop. These locals refer to one another, so their order of declaration is
 * also their order of lifetime.
 */
#include "ui/desktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <iostream>

#include "session/sessionsetup.h"
#include "session/terminationsignals.h"
#include "support/buildinfo.h"
#include "support/settings.h"
#include "support/systemclock.h"
#include "ui/autostartaction.h"
#include "ui/desktoparguments.h"
#include "ui/desktopprogram.h"
#include "ui/desktopwindows.h"
#include "ui/einstellungen.h"
#include "ui/freedesktopnotifier.h"
#include "ui/help.h"
#include "ui/qttranslations.h"
#include "ui/singleinstance.h"
#include "ui/statusfenster.h"

namespace tandrel {

namespace {

// Asked before QApplication is constructed, because Qt ends the process when it finds no usable
// platform. A variable that is set but empty counts as missing. QT_QPA_PLATFORM is accepted too,
// since a platform such as offscreen needs no display.
bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// The settings dialog, the status window, the help and the start-at-login item, hooked
// into the main window's menus.
void connectExtras(DesktopProgram& program, DesktopWindows& windows, const Clock& clock,
                   Help& help) {
    TTandrel& window = program.window();
    const ProgramPlaces places = programPlaces();
    // The dialog reads its values while it is constructed. It belongs to the main window as its
    // child, so the callback below can keep the plain pointer, and each exec() shows the same
    // object again.
    auto* settings =
        new TEinstellungen(places, buildTag(), program.log(), windows.dialogs, &window);
    auto* status =
        new TStatusfenster(program.core().queue(), places, clock, windows.dialogs, &window);
    QObject::connect(&program.events(), &CoreEvents::queueChangedSignal, status,
                     &TStatusfenster::queueChanged);
    window.execSettingsDialog = [settings] { settings->exec(); };
    // show() alone does nothing for a window that is already open behind others, hence raise and
    // activate.
    window.showStatusWindow = [status] {
        status->show();
        status->raise();
        status->activateWindow();
    };
    window.openHelp = [&help](int command) { help.command(command); };
    help.installF1Handler();
    window.Extras->addAction(createAutostartAction(&window, windows.dialogs));
}

// The session's word reaches the program once it exists; an end announced before may pass.
SessionEvents sessionEvents(DesktopProgram*& program) {
    // The callbacks capture the caller's pointer variable by reference, not its value. They can
    // therefore be made while it is still null and see the program as soon as runDesktop assigns
    // it; that variable has to outlive them.
    return {
        .queryEnd =
            [&program](HoldReach reach) {
                return !program || program->core().WMQueryEndSession(reach);
            },
        .endNow =
            [&program] {
                if (program) program->window().endProgram();
            },
        .endCancelled =
            [&program] {
                if (program) program->core().sessionEndCancelled();
            },
        .wokeUp =
            [&program] {
                if (program) program->core().wokeUp();
            },
        .log =
            [&program](int level, const std::string& text) {
                if (program) program->log().MainLog(level, text);
            },
    };
}

// Inhibitions and delays follow what holds the end: runs going, the hold time.
void connectSessionHold(DesktopProgram& program, SessionLayer& session) {
    // Asks the core afresh at each signal instead of counting runs, so a missed or doubled signal
    // cannot leave a lasting error in the state. The window is the connections' context object,
    // which ends them when it is destroyed.
    const auto update = [&program, &session] {
        session.setHolding(program.core().holdsSessionEnd());
    };
    QObject::connect(&program.events(), &CoreEvents::queueChangedSignal, &program.window(), update);
    QObject::connect(&program.events(), &CoreEvents::pairChangedSignal, &program.window(), update);
}

}  // namespace

// Returns 2 without a display, 1 when another program holds the folder but could not be reached, 0
// when that program took the request, and otherwise the event loop's exit status.
int runDesktop(int argc, char** argv, bool boot, const SessionSetup& sessionSetup,
               const std::string& folderProblem, const std::string& jobFile) {
    if (!hasDisplay()) {
        std::cerr << "tandrel: keine Anzeige (DISPLAY und WAYLAND_DISPLAY sind leer); ohne "
                     "Oberfläche: tandrel --run VORGANGSDATEI\n";
        return 2;
    }
    QApplication app(argc, argv);
    if (!installGermanQtTexts(app))
        std::cerr << "tandrel: Qts deutsche Texte fehlen (Paket qt6-translations-l10n)\n";
    QApplication::setApplicationName("Tandrel");
    // The program lives on in the tray while its window is hidden; with Qt's default, closing the
    // last window would end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // The runtime folder identifies the instance: starts with different folders do not see each
    // other.
    const QString folder = QString::fromStdString(programPlaces().runtime);
    SingleInstance instance;
    if (!instance.acquire(folder)) {
        // Once a line fails, && skips the rest: if "oeffnen ..." is not delivered, "zeigen" is not
        // sent either, and the start reports the failure instead of returning 0.
        bool handed = true;
        for (const std::string& line : runningProgramRequests(jobFile))
            handed = handed && sendToRunningProgram(folder, QByteArray::fromStdString(line));
        if (handed) return 0;
        std::cerr << "tandrel: läuft schon für " << folder.toStdString() << '\n';
        return 1;
    }

    SystemClock clock;
    DesktopWindows windows;
    // Session layer and program need each other. The layer comes first with this null pointer, the
    // program takes the layer by reference, and the assignment after it closes the circle.
    DesktopProgram* running = nullptr;
    SessionLayer session(sessionEvents(running));
    DesktopProgram program(clock, {windows.dialogs, windows.startScreen, windows.shutdown,
                                   &windows.progress, session});
    running = &program;
    windows.attach(program.core());
    TerminationSignals terminations([&program](int signal) {
        program.log().MainLog(
            4, "Haupt:  Signal " + std::to_string(signal) + " empfangen, Programm wird beendet");
        program.window().endProgram();
    });
    QApplication::setWindowIcon(program.window().windowIcon());
    program.listenTo(instance);
    Help help(program.log(), windows.dialogs);
    connectExtras(program, windows, clock, help);
    if (!folderProblem.empty()) windows.dialogs.showError("Fehler", folderProblem);
    program.window().beforeStop = [&windows] { windows.closeQuestions(); };
    program.window().execAboutBox = [&windows] { windows.about().exec(); };
    // Runs that did not end in time still use the program's objects: leave them in place.
    program.window().quitProgram = [](bool runsEnded) {
        // quick_exit runs no destructors, neither of these locals nor of statics, so threads still
        // at work keep their objects until the process is gone.
        if (!runsEnded) std::quick_exit(0);
        QApplication::exit(0);  // quit() would ask every window, and a hidden one refuses
    };
    FreedesktopNotifier notifier(QDBusConnection::sessionBus());
    // The setting is passed as a function, so the notifier can ask for its present value and needs
    // no rebuilding when the user changes it.
    RunNotifier runNotifier(
        program.window(), [&program] { return program.core().settings().MeldungenAn; }, notifier,
        [&program] { program.window().Status4Click(); });
    QObject::connect(&program.events(), &CoreEvents::runEndedSignal, &runNotifier,
                     &RunNotifier::runEnded);
    // Runs after the hooks above are in place, since it can open a job file, and what follows from
    // that has to find its dialogs and listeners.
    program.start(boot, jobFile);
    connectSession(session, sessionSetup);
    connectSessionHold(program, session);
    program.log().MainLog(1, "Haupt:  Sitzungsende: " + session.describe());
    // reads the settings version as start-up left it
    windows.about().setSessionHold(QString::fromStdString(session.describe()));
    return app.exec();
}

}  // namespace tandrel
