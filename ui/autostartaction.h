#pragma once

class QAction;
class QObject;

namespace tandrel {

class Dialogs;

// The check item "Beim &Anmelden starten" of the "&Extras" menu: ticked while the autostart
// entry is there; ticking writes the entry, unticking removes it. A failure is shown as an
// error box and the tick goes back to what is true.
QAction* createAutostartAction(QObject* parent, Dialogs& dialogs);

}  // namespace tandrel
