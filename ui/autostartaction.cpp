#include "ui/autostartaction.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>

#include "support/autostart.h"
#include "support/dialogs.h"

namespace tandrel {
namespace {

// The command that starts the desktop program: tandrel beside it, which the entry then names
// as the user knows it, or this program itself when it stands alone.
std::string launcherPath() {
    const QString launcher = QCoreApplication::applicationDirPath() + "/tandrel";
    if (QFileInfo(launcher).isExecutable()) return launcher.toStdString();
    return QCoreApplication::applicationFilePath().toStdString();
}

}  // namespace

QAction* createAutostartAction(QObject* parent, Dialogs& dialogs) {
    auto* action = new QAction("Beim &Anmelden starten", parent);
    action->setCheckable(true);
    action->setChecked(autostartEnabled());
    action->setStatusTip("Tandrel beim Anmelden mit Boot starten");
    QObject::connect(action, &QAction::triggered, action, [action, &dialogs](bool wanted) {
        const std::string problem = wanted ? enableAutostart(launcherPath()) : disableAutostart();
        if (!problem.empty()) dialogs.showError("Fehler", problem);
        action->setChecked(autostartEnabled());
    });
    return action;
}

}  // namespace tandrel
