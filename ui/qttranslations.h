#pragma once

class QCoreApplication;

namespace tandrel {

// Qt's own texts (standard buttons, file dialogs, context menus, key names such as "Strg")
// in German, as the program's own texts are whatever the locale. False when Qt's German
// catalogue is not installed; the texts then stay English.
bool installGermanQtTexts(QCoreApplication& app);

}  // namespace tandrel
