#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "support/logwriter.h"
#include "support/quietdialogs.h"
#include "support/systemclock.h"
#include "tools/screenshots/shots.h"
#include "ui/folderpicker.h"
#include "ui/mainwindow.h"
#include "ui/qtdialogs.h"

namespace tandrel {
namespace {

// Once the modal window `open` shows is up, grabs it and closes it; `open` returns then.
void grabModal(const QString& dir, const QString& name, const std::function<void()>& open) {
    QTimer poll;
    int tries = 200;  // ten seconds for a window that never comes
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && --tries > 0) return;
        poll.stop();
        if (!modal) {
            std::cerr << "tandrel_screenshots: " << name.toStdString() << " nicht gezeigt\n";
            return;
        }
        shots::grab(*modal, dir, name);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    poll.start(50);
    open();
}

}  // namespace

// Qt's own texts where the program shows them, in the language of the pictures: the
// standard buttons of the exit question and of the log-failure box, the open dialog, the
// folder picker and an edit field's menu.
void shootQtTexts(const QString& dir) {
    shots::ProgramFolder folder;
    folder.write("Vorgaenge/Sicherung.kvd", "[Allgemein]\nAnzahl=0\nVersion=2\n");
    folder.write("Vorgaenge/Musik.kvd", "[Allgemein]\nAnzahl=0\nVersion=2\n");
    folder.write("Sicherung/.keep", "");
    SystemClock clock;
    QuietDialogs quiet;
    LogWriter log(clock, quiet, "Internetversion");
    TTandrel window(log);
    grabModal(dir, "frage-beenden", [&] { window.askExit(); });

    QtDialogs dialogs;
    grabModal(dir, "frage-logdatei", [&] {
        dialogs.askLogFailure("Tandrel - Logdatei",
                              "Zugriff auf Logdatei fehlgeschlagen.\rSoll weiter in die "
                              "Logdatei geschrieben werden?");
    });
    const QString before = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(folder.path() + "Vorgaenge"));
    grabModal(dir, "dialog-oeffnen", [&] {
        std::string path;
        dialogs.chooseJobFile(path);
    });
    QDir::setCurrent(before);

    TBrowse browse;
    browse.Title = "Zielverzeichnis auswählen";
    browse.Folder = folder.path() + "Sicherung/Neu";
    grabModal(dir, "dialog-verzeichnis", [&] { browse.Execute(); });

    QLineEdit edit("/home/anna/Dokumente");
    edit.selectAll();
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    menu->popup(QPoint(100, 100));
    shots::grab(*menu, dir, "menue-eingabefeld");
    menu->close();
}

}  // namespace tandrel
