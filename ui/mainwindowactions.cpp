#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMoveEvent>
#include <QProcess>

#include "jobs/tandrelcore.h"
#include "support/logwriter.h"
#include "support/settings.h"
#include "ui/mainwindow.h"
#include "ui/onscreen.h"

namespace tandrel {

QString TTandrel::editorPath() {
    return QCoreApplication::applicationDirPath() + "/TandrelEdit";
}

int TTandrel::menuHeight() const {
    return menuBar()->isVisible() ? menuBar()->height() : menuBar()->sizeHint().height();
}

// Size from Main.sda; the place only when PosS says so, else the designed place.
void TTandrel::applySavedGeometry() {
    const WindowGeometry geometry = readWindowGeometry(programPlaces().settings);
    resize(geometry.Breite, geometry.Hoehe + menuHeight());
    if (geometry.PosS == 1)
        move(geometry.PosX, geometry.PosY);
    else
        move(219, 158);
    placeOnScreen(*this);  // a place saved on a screen that is gone or smaller
}

void TTandrel::StartenClick() {
    if (core_ && core_->windowState() == 2) {
        const auto [top, left] = core_->placeBeforeParking();
        move(left, top);
    }
    if (core_) core_->windowShown();
    showNormal();
    raise();
    activateWindow();
    reportGeometry();
}

// Where the desktop has no tray a hidden window could not be brought back: every way of
// hiding it minimises it instead, and it stays in the taskbar. The status bar tells why, for
// when the user brings it back.
void TTandrel::minimiseInsteadOfHiding() {
    if (!minimiseLogged_)
        log_.MainLog(1, "Haupt:  Kein Infobereich: Fenster wird minimiert statt verborgen");
    minimiseLogged_ = true;
    setPanelText(0, "Kein Infobereich: minimiert statt verborgen");
    if (core_) core_->windowShown();
    showMinimized();
}

void TTandrel::SchliessenClick() {
    if (!trayAvailable()) return minimiseInsteadOfHiding();
    hide();
    if (core_) core_->windowHidden();
}

// Out of sight and out of the taskbar until "Zeigen"; the place is kept for then.
void TTandrel::parkMainWindow() {
    if (!trayAvailable()) return minimiseInsteadOfHiding();
    if (core_) core_->windowParked(y(), x());
    hide();
}

void TTandrel::hideMainWindow() {
    if (!trayAvailable()) return minimiseInsteadOfHiding();
    hide();
}

void TTandrel::closeEvent(QCloseEvent* event) {
    if (ending_) {
        event->accept();
        return;
    }
    event->ignore();
    SchliessenClick();
}

bool TTandrel::exitQuestion() {
    return QMessageBox::warning(this, "Tandrel",
                                "Programm wirklich beenden?\n(Es werden keine Aufträge mehr "
                                "ausgeführt!)",
                                QMessageBox::Ok | QMessageBox::Cancel,
                                QMessageBox::Ok) == QMessageBox::Ok;
}

void TTandrel::Beenden1Click() {
    log_.MainLog(1, "Haupt: Programm wird beendet");
    if (!askExit || !askExit()) return;
    endProgram();
}

// Runs are asked to stop and waited for only that long; then the end writes, the tray
// icon goes and the event loop ends.
void TTandrel::endProgram() {
    if (ending_) return;
    ending_ = true;
    if (beforeStop) beforeStop();
    const bool runsEnded = !core_ || core_->stopAllRuns(TandrelCore::kStopBound);
    if (core_) core_->FormClose();
    trayIcon->hide();
    close();
    if (quitProgram) quitProgram(runsEnded);
}

void TTandrel::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    reportGeometry();
}

// The core writes the geometry at the end; while parked it writes the place from before.
void TTandrel::reportGeometry() {
    if (core_) core_->windowGeometryChanged(height() - menuHeight(), width(), y(), x());
}

// The editor with the selected job file, or a new one when none is selected; never waited
// for.
void TTandrel::EditAuftragClick() {
    const int row = vorgaengeRow();
    log_.MainLog(9, "Haupt: Editieren aufgerufen");
    const QString folder = QCoreApplication::applicationDirPath() + "/";
    const TVorgangsliste* file = core_ ? core_->jobFileAtRow(row) : nullptr;
    QStringList arguments;
    if (file) {
        arguments << QString::fromStdString(file->Datei);
        log_.MainLog(4, "Haupt:  Editieren von " + file->Datei);
    } else {
        log_.MainLog(4, "Haupt:  Editieren allgemein");
    }
    log_.MainLog(9, "Haupt:    Editorort:  " + editorPath().toStdString());
    log_.MainLog(9, "Haupt:    Pfad:       " + folder.toStdString());
    QProcess editor;
    editor.setProgram(editorPath());
    editor.setArguments(arguments);
    editor.setWorkingDirectory(folder);
    if (editor.startDetached()) return;
    std::string failure = "Haupt:  Startfehler: " + std::to_string(editor.error());
    if (!file) failure += ", " + editorPath().toStdString();
    log_.MainLog(9, failure);
}

void TTandrel::Status4Click() {
    if (showStatusWindow) showStatusWindow();
}

void TTandrel::Einstellungen1Click() {
    log_.MainLog(9, "Haupt:  Einstellungen werden aufgerufen");
    if (execSettingsDialog) execSettingsDialog();
    if (!core_) return;
    core_->IniLesen();
    log_.Reset(programPlaces(), 0);
}

}  // namespace tandrel
