#include "ui/desktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <iostream>

#include "support/settings.h"
#include "support/systemclock.h"
#include "ui/desktopprogram.h"
#include "ui/desktopwindows.h"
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

}  // namespace

int runDesktop(int argc, char** argv, bool boot, SessionEnd& session) {
    if (!hasDisplay()) {
        std::cerr << "tandrel: keine Anzeige (DISPLAY und WAYLAND_DISPLAY sind leer); ohne "
                     "Oberfläche: tandrel --run VORGANGSDATEI\n";
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tandrel");
    QApplication::setQuitOnLastWindowClosed(false);

    const QString folder = QString::fromStdString(programFolder());
    SingleInstance instance;
    if (!instance.acquire(folder)) {
        if (sendToRunningProgram(folder, "zeigen")) return 0;
        std::cerr << "tandrel: läuft schon für " << folder.toStdString() << '\n';
        return 1;
    }

    SystemClock clock;
    DesktopWindows windows;
    DesktopProgram program(clock, {windows.dialogs, windows.startScreen, windows.shutdown,
                                   &windows.progress, session});
    windows.attach(program.core(), app);
    QApplication::setWindowIcon(program.window().windowIcon());
    connectInstance(instance, program);
    program.window().beforeStop = [&windows] { windows.closeAll(); };
    program.window().execAboutBox = [&windows] { windows.about().exec(); };
    // Runs that did not end in time still use the program's objects: leave them in place.
    program.window().quitProgram = [](bool runsEnded) {
        if (!runsEnded) std::quick_exit(0);
        QApplication::exit(0);  // quit() would ask every window, and a hidden one refuses
    };
    program.start(boot);
    windows.about();  // reads the settings version as start-up left it
    return app.exec();
}

}  // namespace tandrel
