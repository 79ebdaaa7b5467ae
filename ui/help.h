#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

class QEvent;

namespace tandrel {

class Dialogs;
class LogWriter;

// A help context number of the windows and the page with anchor that explains it.
struct HelpContext {
    int number;
    const char* target;  // "page.html#ctx<number>"
};

// Every help context the windows and menus use.
const std::vector<HelpContext>& helpContexts();

// The folders where the help pages are looked for, in order: "help/" beside the executable,
// then the install's share/tandrel/help/ (relative to the executable, then the configured
// one). Each with a trailing "/". The executable's folder is the running program's unless
// given.
std::vector<std::string> helpFolders(const std::string& programFolder = {});

// Opens the help pages in the desktop's browser, at a help context's anchor or at one of the
// pages of the help menu; F1 opens the context of the focused control. A missing help
// folder is logged and shown in a message box, a missing page opens the contents.
class Help : public QObject {
public:
    // Hands a page's URL to the browser; the default is QDesktopServices::openUrl.
    using Opener = std::function<bool(const QUrl&)>;

    // The commands of the help menu, as the main window hands them over.
    static constexpr int kContents = 3;     // "Inhalt"
    static constexpr int kSearch = 0x0105;  // "Suchen..."
    static constexpr int kHelpOnHelp = 4;   // "Hilfe zur Hilfe"

    Help(LogWriter& log, Dialogs& dialogs, Opener opener = {},
         std::vector<std::string> folders = helpFolders());

    void showContents();
    void showIndex();
    void showHelpOnHelp();
    // The page of the help context; an unknown number opens the contents.
    void showContext(int number);
    // A page of the help folder, "page.html" or "page.html#anchor".
    void showPage(const std::string& target);
    // One of kContents, kSearch, kHelpOnHelp.
    void command(int command);

    // Makes F1 anywhere in the application open the help of the focused control (see
    // helpTargetOf); the contents when it has none.
    void installF1Handler();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string findFolder() const;

    LogWriter& log_;
    Dialogs& dialogs_;
    Opener opener_;
    std::vector<std::string> folders_;
};

// What F1 on this object opens, "page.html#anchor": the active item of a menu first, then
// the object and its parents up to the window, each by its property "helpContext" (a number
// of helpContexts()) or, for windows without a number, "helpPage" (a page of the help
// folder, e.g. "fortschritt.html"). Empty when none of them has one.
std::string helpTargetOf(QObject* object);

}  // namespace tandrel
