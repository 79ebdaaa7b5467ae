/*
 * Puts the editor's questions to the user in Qt message boxes and file dialogs, each of which
 * blocks until it is answered. The boxes with a choice add their own German buttons and compare
 * the clicked one by pointer. A cancelled file dialog gives an empty string.
 */
#include "editor/editorprompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tandrel {
namespace {

// Two semicolons separate the filters; the first is the one preselected.
const QString kFilter = QStringLiteral("Vorgänge (*.kvd);;Alle Dateien (*)");

}  // namespace

void DialogPrompts::showError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QStringLiteral("Fehler"), text);
}

void DialogPrompts::showNotes(QWidget* parent, const QString& file, const QStringList& notes) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Vorgangsdatei"),
                    QStringLiteral("Die Datei %1 wurde geöffnet, soweit sie lesbar ist.").arg(file),
                    QMessageBox::Ok, parent);
    // join puts the dash only between notes, so the first needs its own: "a" and "b" become "- a"
    // and "- b" on two lines.
    box.setInformativeText(QStringLiteral("- ") + notes.join(QStringLiteral("\n- ")));
    box.exec();
}

bool DialogPrompts::confirm(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warnung"), text, QMessageBox::NoButton,
                    parent);
    QPushButton* ja = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    QPushButton* nein = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
    // Enter and Escape both mean "Nein", so going ahead takes a deliberate choice.
    box.setDefaultButton(nein);
    box.setEscapeButton(nein);
    box.exec();
    return box.clickedButton() == ja;
}

SaveChoice DialogPrompts::askSaveChanges(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("TandrelEdit"),
                    QStringLiteral("Die Änderungen sind noch nicht gespeichert."),
                    QMessageBox::NoButton, parent);
    QPushButton* save = box.addButton(QStringLiteral("&Speichern"), QMessageBox::AcceptRole);
    QPushButton* discard =
        box.addButton(QStringLiteral("&Verwerfen"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("&Abbrechen"), QMessageBox::RejectRole);
    // Enter saves, while Escape cancels and so loses nothing.
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save) return SaveChoice::Speichern;
    if (box.clickedButton() == discard) return SaveChoice::Verwerfen;
    return SaveChoice::Abbrechen;
}

QString DialogPrompts::chooseSavePath(QWidget* parent, const QString& folder) {
    QFileDialog dialog(parent, QStringLiteral("Vorgangsdatei speichern"), folder, kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets this one: "backup" becomes "backup.kvd".
    dialog.setDefaultSuffix(QStringLiteral("kvd"));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString DialogPrompts::chooseOpenPath(QWidget* parent, const QString& folder) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Vorgangsdatei öffnen"), folder,
                                        kFilter);
}

QString DialogPrompts::chooseFolder(QWidget* parent, const QString& title, const QString& preset) {
    return QFileDialog::getExistingDirectory(parent, title, preset);
}

}  // namespace tandrel
