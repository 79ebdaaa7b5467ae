/*
 * Starts the job editor. Arguments and display are checked before QApplication is made, so help
 * and errors need no graphical surface: help goes to standard output with exit code 0, a wrong
 * argument or a missing display to standard error with 2. After that the window is built, shown
 * and given the file argument, and the event loop's result becomes the exit code.
 */
#include <QApplication>
#include <QIcon>
#include <iostream>

#include "editor/editorarguments.h"
#include "editor/editorprompts.h"
#include "editor/editorwindow.h"
#include "editor/localsocketprogram.h"
#include "support/settings.h"
#include "ui/qttranslations.h"

// TandrelEdit [FILE]: edits a job file; without one, starts a new one.
int main(int argc, char** argv) {
    const tandrel::EditorArguments arguments =
        tandrel::parseEditorArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (arguments.help) {
        std::cout << tandrel::editorUsage();
        return 0;
    }
    if (!arguments.error.empty()) {
        std::cerr << arguments.error << "\n\n" << tandrel::editorUsage();
        return 2;
    }
    // Qt would abort without a display; the user is told instead.
    if (!tandrel::editorHasDisplay()) {
        std::cerr << "TandrelEdit: keine Anzeige (DISPLAY und WAYLAND_DISPLAY sind leer); der "
                     "Editor braucht eine grafische Oberfläche\n";
        return 2;
    }
    QApplication app(argc, argv);
    tandrel::installGermanQtTexts(app);
    QApplication::setApplicationName(QStringLiteral("TandrelEdit"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tandrel.svg")));
    const tandrel::ProgramPlaces places = tandrel::programPlaces();
    // prompts and program are declared before the window that is given them, so they are destroyed
    // after it.
    tandrel::DialogPrompts prompts;
    tandrel::LocalSocketProgram program(QString::fromStdString(places.runtime));
    tandrel::EditorWindow window(prompts, program, places);
    window.show();
    window.openArgument(QString::fromLocal8Bit(arguments.file.c_str()));
    return app.exec();
}
