#include "ui/folderpicker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace tandrel {
namespace {

// No trailing "/" except for the root.
std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// The status line under the folders names the preset folder; it does not follow the
// selection.
void addStatusLine(QFileDialog& dialog, const QString& text) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid) return;
    auto* status = new QLabel(text);
    status->setObjectName("Status");
    grid->addWidget(status, grid->rowCount(), 0, 1, grid->columnCount());
}

// A preset that does not exist (yet) opens at its nearest existing parent, not at whatever
// folder the dialog showed last.
QString nearestExistingFolder(const std::string& preset) {
    QString folder = QDir::cleanPath(QString::fromStdString(preset));
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder) break;
        folder = parent;
    }
    return folder;
}

}  // namespace

bool TBrowse::Execute() {
    QFileDialog dialog(owner_, QString::fromStdString(Title));
    dialog.setObjectName("Browse");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!Folder.empty()) dialog.setDirectory(nearestExistingFolder(Folder));
    addStatusLine(dialog, QString::fromStdString(Folder));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    Folder = withoutTrailingSlash(dialog.selectedFiles().front().toStdString());
    return true;
}

}  // namespace tandrel
