#include "ui/autostartaction.h"

#include <QAction>
#include <QCoreApplication>

#include "support/autostart.h"
#include "support/dialogs.h"

namespace tandrel {

QAction* createAutostartAction(QObject* parent, Dialogs& dialogs) {
    auto* action = new QAction("Beim &Anmelden starten", parent);
    action->setCheckable(true);
    action->setChecked(autostartEnabled());
    action->setStatusTip("Tandrel beim Anmelden mit Boot starten");
    QObject::connect(action, &QAction::triggered, action, [action, &dialogs](bool wanted) {
        const std::string problem =
            wanted ? enableAutostart(QCoreApplication::applicationFilePath().toStdString())
                   : disableAutostart();
        if (!problem.empty()) dialogs.showError("Fehler", problem);
        action->setChecked(autostartEnabled());
    });
    return action;
}

}  // namespace tandrel
