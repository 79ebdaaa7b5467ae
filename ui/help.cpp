/*
 * Finds the installed help and hands the wanted page to the browser as a file URL. Menu commands,
 * context numbers and F1 all end in showPage, which searches the folders anew at each call and
 * reports failures to the log and in a message box. F1 gets there through the application's event
 * filter and helpTargetOf, which climbs from the widget through its parents. An empty target means
 * that no help is assigned, and the contents open instead.
 */
#include "ui/help.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

#include "support/dialogs.h"
#include "support/logwriter.h"
#include "support/programfolder.h"

namespace tandrel {
namespace {

const char* const kContentsPage = "index.html";

// cleanPath drops a trailing "/", so one is put back; the root "/" already ends in one and stays
// as it is.
std::string withSlash(const QString& folder) {
    std::string text = QDir::cleanPath(folder).toStdString();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

std::string contextTarget(int number) {
    for (const HelpContext& context : helpContexts()) {
        if (context.number == number) return context.target;
    }
    return {};
}

// A set helpContext decides alone: if its number is unknown the result is empty, and helpPage is
// not tried.
std::string propertyTarget(const QObject* object) {
    if (const QVariant number = object->property("helpContext"); number.isValid())
        return contextTarget(number.toInt());
    return object->property("helpPage").toString().toStdString();
}

}  // namespace

const std::vector<HelpContext>& helpContexts() {
    static const std::vector<HelpContext> contexts = {
        {1, "hilfe-zur-hilfe.html#ctx1"},
        {5, "info.html#ctx5"},
        {13, "info.html#ctx13"},
        {107, "herunterfahren.html#ctx107"},
        {200, "hauptfenster.html#ctx200"},
        {201, "hauptfenster.html#ctx201"},
        {202, "hauptfenster.html#ctx202"},
        {203, "hauptfenster.html#ctx203"},
        {204, "hauptfenster.html#ctx204"},
        {300, "einstellungen.html#ctx300"},
        {301, "einstellungen.html#ctx301"},
        {302, "einstellungen.html#ctx302"},
        {303, "einstellungen.html#ctx303"},
        {304, "einstellungen.html#ctx304"},
    };
    return contexts;
}

std::vector<std::string> helpFolders(const std::string& programFolder) {
    const QString own =
        QString::fromStdString(programFolder.empty() ? executableFolder() : programFolder);
    // The names are appended directly, so the program folder must end in "/": "/opt/x/" gives
    // "/opt/x/help/" and, with ".." resolved, "/opt/share/tandrel/help/".
    std::vector<std::string> folders = {withSlash(own + "help"),
                                        withSlash(own + "../share/tandrel/help")};
    const std::string configured = withSlash(TANDREL_INSTALL_HELP_DIR);
    // Keeps the same folder from being searched, and named in the error message, twice.
    if (configured != folders.back()) folders.push_back(configured);
    return folders;
}

Help::Help(LogWriter& log, Dialogs& dialogs, Opener opener, std::vector<std::string> folders)
    : log_(log),
      dialogs_(dialogs),
      opener_(opener ? std::move(opener) : Opener(&QDesktopServices::openUrl)),
      folders_(std::move(folders)) {}

void Help::showContents() {
    showPage(kContentsPage);
}

void Help::showIndex() {
    showPage("suchen.html");
}

void Help::showHelpOnHelp() {
    showPage("hilfe-zur-hilfe.html");
}

void Help::showContext(int number) {
    const std::string target = contextTarget(number);
    showPage(target.empty() ? kContentsPage : target);
}

void Help::command(int command) {
    if (command == kSearch) return showIndex();
    if (command == kHelpOnHelp) return showHelpOnHelp();
    showContents();
}

void Help::showPage(const std::string& target) {
    const std::string folder = findFolder();
    if (folder.empty()) {
        log_.MainLog(1, "Haupt: Hilfe nicht gefunden in " + joined(folders_, ", "));
        dialogs_.showError(
            "Fehler", "Die Hilfe wurde nicht gefunden.\rGesucht in:\r" + joined(folders_, "\r"));
        return;
    }
    // "info.html#ctx5" splits into the page "info.html" and the fragment "ctx5". The anchor has to
    // be set separately, because fromLocalFile would take "#" as part of the file name. Without
    // "#" the whole target is the page.
    const size_t hash = target.find('#');
    const std::string page = target.substr(0, hash);
    // The fallback needs no check of its own, as findFolder accepts a folder only if it holds this
    // page. It gets no fragment, since the anchor belongs to the missing page.
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(folder + kContentsPage));
    if (QFileInfo(QString::fromStdString(folder + page)).isFile()) {
        url = QUrl::fromLocalFile(QString::fromStdString(folder + page));
        if (hash != std::string::npos)
            url.setFragment(QString::fromStdString(target.substr(hash + 1)));
    }
    if (opener_(url)) return;
    log_.MainLog(1, "Haupt: Hilfe nicht geöffnet: " + url.toString().toStdString());
    dialogs_.showError(
        "Fehler", "Die Hilfeseite konnte nicht geöffnet werden:\r" + url.toString().toStdString());
}

std::string Help::findFolder() const {
    for (const std::string& folder : folders_) {
        if (QFileInfo(QString::fromStdString(folder + kContentsPage)).isFile()) return folder;
    }
    return {};
}

void Help::installF1Handler() {
    qApp->installEventFilter(this);
}

bool Help::eventFilter(QObject* watched, QEvent* event) {
    // Key presses reach the window first, then the focused widget: only the widget counts.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // F1 together with Shift, Ctrl or another modifier goes on to the widget as usual.
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    const std::string target = helpTargetOf(watched);
    showPage(target.empty() ? kContentsPage : target);
    // Ends the delivery of the key here, so the widget does not handle F1 as well.
    return true;
}

std::string helpTargetOf(QObject* object) {
    if (const auto* menu = qobject_cast<QMenu*>(object); menu && menu->activeAction()) {
        if (std::string target = propertyTarget(menu->activeAction()); !target.empty())
            return target;
    }
    // The nearest object with a target wins, so a control's own help goes before that of its
    // window. A menu whose active item has no target is searched here too.
    for (QObject* step = object; step; step = step->parent()) {
        if (std::string target = propertyTarget(step); !target.empty()) return target;
    }
    return {};
}

}  // namespace tandrel
