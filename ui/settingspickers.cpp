/*
 * Runs the choosers for a folder and for the log file. Both take their preset from the caller's
 * string and write to it only on success, so a cancelled dialog leaves it as it was.
 */
#include "ui/settingspickers.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "ui/folderpicker.h"

namespace tandrel {
namespace {

// A file that is read-only, or a new one in a folder that is, cannot take the log.
bool writable(const QString& file) {
    const QFileInfo info(file);
    // An existing name must be a file, so a folder is refused even when writable. A new name
    // depends on its folder, and one in a folder that does not exist is refused too.
    if (info.exists()) return info.isFile() && info.isWritable();
    return QFileInfo(info.absolutePath()).isWritable();
}

}  // namespace

bool pickFolder(QWidget* parent, const QString& title, QString& folder) {
    TBrowse browse(parent);
    browse.Title = title.toStdString();
    browse.Folder = folder.toStdString();
    if (!browse.Execute()) return false;
    folder = QString::fromStdString(browse.Folder);
    return true;
}

bool pickLogFile(QWidget* parent, QString& file) {
    QFileDialog dialog(parent, QStringLiteral("Logdaten speichern unter"),
                       QFileInfo(file).absolutePath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(
        {QStringLiteral("Logdateien (*.log)"), QStringLiteral("Alle Dateien (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.selectFile(file);
    // A refused file brings the same dialog up again after the warning; the loop ends with a
    // writable choice or a cancel.
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString chosen = dialog.selectedFiles().first();
        if (writable(chosen)) {
            file = chosen;
            return true;
        }
        QMessageBox::warning(
            &dialog, QStringLiteral("Logdaten speichern unter"),
            chosen + QStringLiteral("\nDiese Datei kann nicht geschrieben werden."));
    }
    return false;
}

}  // namespace tandrel
