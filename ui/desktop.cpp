#include "ui/desktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <iostream>

namespace tandrel {

namespace {

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

int runDesktop(int argc, char** argv, bool boot) {
    (void)boot;
    if (!hasDisplay()) {
        std::cerr << "tandrel: keine Anzeige (DISPLAY und WAYLAND_DISPLAY sind leer); ohne "
                     "Oberfläche: tandrel --run VORGANGSDATEI\n";
        return 2;
    }
    QApplication app(argc, argv);
    std::cerr << "tandrel: die Oberfläche ist noch nicht fertig; tandrel --run VORGANGSDATEI\n";
    return 2;
}

}  // namespace tandrel
