#include "ui/desktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <cstdlib>
#include <iostream>

#include "support/settings.h"
#include "support/systemclock.h"
#include "ui/desktopprogram.h"
#include "ui/otherwindows.h"
#include "ui/singleinstance.h"

namespace tandrel {

namespace {

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

void connectInstance(SingleInstance& instance, DesktopProgram& program) {
    QObject::connect(&instance, &SingleInstance::showRequested, &program.window(),
                     [&program] { program.window().StartenClick(); });
    QObject::connect(
        &instance, &SingleInstance::openRequested, &program.window(),
        [&program](const QString& path) { program.core().openJobFile(path.toStdString()); });
    QObject::connect(&instance, &SingleInstance::openSyncRequested, &program.window(),
                     [&program](const QString& path) { program.openAndSync(path.toStdString()); });
}

// The session's end request: refused while the core still has runs to do first.
void connectSessionEnd(QApplication& app, DesktopProgram& program) {
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &program.window(),
                     [&program](QSessionManager& manager) {
                         if (!program.core().WMQueryEndSession()) manager.cancel();
                     });
}

}  // namespace

int runDesktop(int argc, char** argv, bool boot, SessionEnd& session) {
    if (!hasDisplay()) {
        std::cerr << "tandrel: keine Anzeige (DISPLAY und WAYLAND_DISPLAY sind leer); ohne "
                     "Oberfläche: tandrel --run VORGANGSDATEI\n";
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tandrel");
    QApplication::setWindowIcon(QIcon(":/icons/tandrel.svg"));
    QApplication::setQuitOnLastWindowClosed(false);

    const QString folder = QString::fromStdString(programFolder());
    SingleInstance instance;
    if (!instance.acquire(folder)) {
        if (sendToRunningProgram(folder, "zeigen")) return 0;
        std::cerr << "tandrel: läuft schon für " << folder.toStdString() << '\n';
        return 1;
    }

    SystemClock clock;
    OtherWindows windows;
    DesktopProgram program(clock, windows.parts(session));
    connectInstance(instance, program);
    connectSessionEnd(app, program);
    program.window().beforeStop = [&windows] { windows.closeQuestions(); };
    // Runs that did not end in time still use the program's objects: leave them in place.
    program.window().quitProgram = [](bool runsEnded) {
        if (!runsEnded) std::quick_exit(0);
        QApplication::quit();
    };
    program.start(boot);
    return app.exec();
}

}  // namespace tandrel
