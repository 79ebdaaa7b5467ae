#include <QApplication>
#include <QIcon>

#include "editor/editorprompts.h"
#include "editor/editorwindow.h"
#include "editor/localsocketprogram.h"
#include "support/settings.h"
#include "ui/qttranslations.h"

// TandrelEdit [FILE]: edits a job file; without one, starts a new one.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tandrel::installGermanQtTexts(app);
    QApplication::setApplicationName(QStringLiteral("TandrelEdit"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tandrel.svg")));
    const tandrel::ProgramPlaces places = tandrel::programPlaces();
    tandrel::DialogPrompts prompts;
    tandrel::LocalSocketProgram program(QString::fromStdString(places.runtime));
    tandrel::EditorWindow window(prompts, program, places);
    window.show();
    window.openArgument(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    return app.exec();
}
