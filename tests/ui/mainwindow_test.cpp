/*
 * Drives the main window of a complete desktop program and compares its grids, status texts,
 * menus, tray behaviour and saved settings with what is expected. Tests build a fresh program on
 * its own temporary folder, load job files made from short key strings, then click, point or
 * trigger actions and read the widgets or the log back. The exit question and the quitting itself
 * are replaced by recorders, so ending the program can be tested without ending the test process.
 * Most reactions are immediate; runs and messages between processes go through the event loop and
 * are polled for.
 */
#include <QAccessible>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <clocale>
#include <filesystem>

#include "support/inifile.h"
#include "tests/fakes/corefixture.h"
#include "tests/fakes/fakeclock.h"
#include "tests/fakes/mnemonics.h"
#include "tests/fakes/pairhold.h"
#include "tests/fakes/scripteddialogs.h"
#include "tests/fakes/tempdir.h"
#include "ui/desktopprogram.h"
#include "ui/singleinstance.h"

namespace tandrel {

using test::TempDir;

// One desktop program on a temporary program folder at log level 9, with scripted boxes
// and a recording session end.
class Program {
public:
    // The order counts. The settings file comes first because start() works from it, and the hooks
    // are set before start() since a boot start already asks whether there is a tray. The window
    // is moved before start() so that a parked window has 120,80 as the place to return to, and is
    // resized afterwards to give the grids a known size.
    explicit Program(const std::string& startFiles = "", bool boot = false, bool tray = true) {
        test::writeFile(dir / "Main.sda", "[Allgemein]\nLLev=9\n" + startFiles);
        program.window().trayAvailable = [tray] { return tray; };
        // Answers in place of a message box, which would block the test. The answer is looked up
        // at the time of the question, so a test can change it between two attempts.
        program.window().askExit = [this] {
            ++questions;
            return exitAnswer;
        };
        // Only notes the request: the program object stays alive and can still be examined after
        // an "end".
        program.window().quitProgram = [this](bool runsEnded) { quits.push_back(runsEnded); };
        program.window().move(120, 80);
        program.start(boot);
        program.window().resize(900, 500);
        settle();
    }

    // Lets pending resize and paint events through before sizes or rows are read.
    void settle() { QTest::qWait(20); }
    TTandrel& window() { return program.window(); }
    TandrelCore& core() { return program.core(); }
    std::string job(const std::string& name, const std::string& text) {
        test::writeFile(dir / name, text);
        return dir / name;
    }
    // Reads the log from disk at each call and looks for a part of a line, so a true result may
    // come from any earlier moment of the same program. A test that needs to know which action
    // wrote a line must check for its absence first.
    bool logged(const std::string& text) const {
        for (const std::string& line : test::logTexts(dir / "Main.log"))
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    // Members are destroyed from the bottom up: the program goes before the clock, the doubles and
    // the folder it works with.
    TempDir dir;
    test::FakeClock clock;
    test::ScriptedDialogs dialogs;
    test::RecordingDisplay otherWindows;
    test::RecordingSession session;
    DesktopProgram program{
        clock, {dialogs, otherWindows, otherWindows, nullptr, session}, kDebugBuildTag};
    bool exitAnswer = false;
    int questions = 0;
    // One entry for each request to quit, holding the flag that was passed; empty means the
    // program was never asked to end.
    std::vector<bool> quits;
};

namespace {

const QString kNoTrayHint = "Kein Infobereich: minimiert statt verborgen";

// With n = 2 the folders are /quelle/2 and /ziel/2, which are only names for the grids to show.
// The keys are appended as they are, so they need a closing newline and may even open a section of
// their own, as the [Zeit V1 Z1] of one test does.
std::string pairSection(int n, const std::string& keys) {
    return "[Vorgang " + std::to_string(n) + "]\nHerkunft=/quelle/" + std::to_string(n) +
           "\nZiel=/ziel/" + std::to_string(n) + "\n" + keys;
}

// Anzahl is taken from the length of the list, so {"Art=2\n", "Art=3\n"} gives Anzahl=2 and the
// sections 1 and 2, and an empty list gives a valid file with Anzahl=0 and no section. The index
// starts at 0 but the sections at 1.
std::string jobText(const std::vector<std::string>& pairKeys) {
    std::string text = "[Allgemein]\nAnzahl=" + std::to_string(pairKeys.size()) + "\nVersion=2\n";
    for (size_t i = 0; i < pairKeys.size(); ++i)
        text += pairSection(static_cast<int>(i) + 1, pairKeys[i]);
    return text;
}

// Reads the model's display text, so what is compared is the full text even where a narrow column
// cuts it on screen.
QStringList column(const QTableView& grid, int col) {
    QStringList texts;
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        texts << grid.model()->index(row, col).data().toString();
    return texts;
}

// The move is sent to the viewport because visualRect() is in viewport coordinates; relative to
// the grid itself the header would shift it.
void pointAt(QTableView& grid, int row) {
    QTest::mouseMove(grid.viewport(), grid.visualRect(grid.model()->index(row, 1)).center());
}

// As a click on the row does.
void select(QTableView& grid, int row) {
    grid.setCurrentIndex(grid.model()->index(row, 0));
}

// The '&' is removed from a copy, so the action keeps its shortcut letter. The first match wins,
// and null is returned when there is none, which the callers check before use.
QAction* itemOf(const QList<QAction*>& actions, const QString& caption) {
    for (QAction* action : actions)
        if (action->text().remove('&') == caption) return action;
    return nullptr;
}

// An item of the main menu by the captions of its menu and itself, without the '&'.
QAction* menuItem(TTandrel& window, const QString& menu, const QString& item) {
    const QAction* top = itemOf(window.menuBar()->actions(), menu);
    return top && top->menu() ? itemOf(top->menu()->actions(), item) : nullptr;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { std::setlocale(LC_ALL, "C"); }

    void gridsFollowLoadingAndRemoving() {
        Program p;
        const std::string two =
            p.job("zwei.kvd", jobText({"Art=2\n", "Art=1\nUnterverzeichnisse=1\n"}));
        const std::string one = p.job("eins.kvd", jobText({"Art=3\n"}));
        p.core().openJobFile(two);
        p.core().openJobFile(one);
        // Job files stand in the order they were opened, and opening the second leaves the pairs
        // of the first on show.
        QCOMPARE(column(*p.window().Vorgaenge, 0),
                 QStringList({QString::fromStdString(two), QString::fromStdString(one)}));
        // The number before the colon is the pair's Art, the rest its state. The '+' after a
        // source folder comes from Unterverzeichnisse=1, so only the second pair has it.
        QCOMPARE(column(*p.window().Anzeige, 0), QStringList({"2:abgbr.", "1:abgbr."}));
        QCOMPARE(column(*p.window().Anzeige, 1), QStringList({"/quelle/1", "/quelle/2 +"}));

        select(*p.window().Vorgaenge, 0);
        p.window().VorgangLoeschen->click();
        QCOMPARE(column(*p.window().Vorgaenge, 0), QStringList({QString::fromStdString(one)}));
        QCOMPARE(column(*p.window().Anzeige, 0), QStringList({"3:abgbr."}));

        // Nothing is selected in between: removing the first file must have left the remaining one
        // current for this click to reach it. After the last removal both grids keep one blank row
        // instead of none.
        p.window().VorgangLoeschen->click();
        QCOMPARE(column(*p.window().Vorgaenge, 0), QStringList({""}));
        QCOMPARE(column(*p.window().Anzeige, 1), QStringList({""}));
        // The blank row is still a row the pointer can be over; it must clear the texts and not
        // look up a pair.
        pointAt(*p.window().Anzeige, 0);
        QVERIFY(p.window().Status1->text().isEmpty());
        QVERIFY(p.window().Status2->text().isEmpty());
        QCOMPARE(p.window().Zeiten->count(), 0);
    }

    // The second job file's pairs are shown when it is selected; the narrow window shortens.
    void selectingAJobFileShowsItsPairs() {
        Program p;
        p.core().openJobFile(p.job("a.kvd", jobText({"Art=2\n"})));
        p.core().openJobFile(p.job("b.kvd", jobText({"Art=3\n", "Art=3\n"})));
        select(*p.window().Vorgaenge, 1);
        QCOMPARE(column(*p.window().Anzeige, 0), QStringList({"3:abgbr.", "3:abgbr."}));
    }

    // Tab goes on to the next control and keeps the selected job file and pair.
    void tabLeavesTheGridsWithoutMovingTheSelection() {
        Program p;
        p.core().openJobFile(p.job("a.kvd", jobText({"Art=2\n", "Art=2\n"})));
        p.core().openJobFile(p.job("b.kvd", jobText({"Art=3\n"})));
        p.window().show();
        // Key focus is only given inside an active window, so without this wait focusWidget()
        // would say nothing about Tab.
        QVERIFY(QTest::qWaitForWindowActive(&p.window()));
        for (QTableView* grid : {p.window().Vorgaenge, p.window().Anzeige}) {
            select(*grid, 0);
            // Both positions are noted before the key, because Tab in either grid must leave the
            // other's row alone as well.
            const int vorgang = p.window().vorgaengeRow();
            const int pair = p.window().anzeigeRow();
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != grid);
            QCOMPARE(p.window().vorgaengeRow(), vorgang);
            QCOMPARE(p.window().anzeigeRow(), pair);
        }
    }

    // A screen reader names every picture button by what it does.
    void everyPictureButtonHasAName() {
        Program p;
        const QStringList nameless = test::namelessButtons(&p.window());
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(", ")));
    }

    // The selected pair row stays when the pairs are drawn again, or moves up to the last.
    void selectionKeptAndClamped() {
        Program p;
        p.core().openJobFile(p.job("drei.kvd", jobText({"Art=2\n", "Art=2\n", "Art=2\n"})));
        p.core().openJobFile(p.job("zwei.kvd", jobText({"Art=3\n", "Art=3\n"})));
        // Model rows count from 0, while anzeigeRow() and vorgaengeRow() count from 1: row 2 here
        // is reported as 3 below, and the first job file as 1.
        select(*p.window().Anzeige, 2);
        p.window().resize(700, 450);
        p.settle();
        QCOMPARE(p.window().anzeigeRow(), 3);
        QCOMPARE(p.window().vorgaengeRow(), 1);

        // Row 3 was selected, but this file has only two pairs, so the selection has to end on 2,
        // a row that exists.
        select(*p.window().Vorgaenge, 1);
        QCOMPARE(p.window().Anzeige->model()->rowCount(), 2);
        QCOMPARE(p.window().anzeigeRow(), 2);
    }

    // A pair that runs cannot be started again; its row says so while it runs and shows its
    // last run once it ended, without anything else being redrawn.
    void singlePairButtonRuleFollowsTheRun() {
        Program p;
        // These pairs really run, so unlike /quelle and /ziel in the other tests their folders
        // have to exist.
        for (const char* folder : {"von1", "nach1", "von2", "nach2"})
            std::filesystem::create_directories(p.dir / folder);
        const std::string job = p.job(
            "zwei.kvd",
            "[Allgemein]\nAnzahl=2\nVersion=2\n[Vorgang 1]\nHerkunft=" + p.dir / "von1" +
                "\nZiel=" + p.dir / "nach1" + "\nArt=2\n[Vorgang 2]\nHerkunft=" + p.dir / "von2" +
                "\nZiel=" + p.dir / "nach2" + "\nArt=2\n");
        p.core().openJobFile(job);
        while (p.core().inStartPhase()) p.core().Timer1Timer();
        // The button acts on the selected pair, here the second, and is enabled only while that
        // pair can be started.
        select(*p.window().Anzeige, 1);
        QVERIFY(p.window().SyncNowAuftrag->isEnabled());

        // Another run holds the second pair: this one waits, and runs meanwhile.
        test::PairHold other(p.dir.path(), job, p.dir / "von2", p.dir / "nach2", 2);
        QVERIFY(other.held());
        p.window().SyncNowAuftrag->click();
        // Only the row of the started pair changes; the first keeps the text of its last run.
        QCOMPARE(column(*p.window().Anzeige, 0), QStringList({"2:abgbr.", "2:läuft"}));
        QVERIFY(!p.window().SyncNowAuftrag->isEnabled());
        // The button follows the selection as well as the run: going to the idle pair enables it,
        // going back disables it again.
        select(*p.window().Anzeige, 0);
        QVERIFY(p.window().SyncNowAuftrag->isEnabled());
        select(*p.window().Anzeige, 1);
        QVERIFY(!p.window().SyncNowAuftrag->isEnabled());

        other.release();
        QTRY_VERIFY_WITH_TIMEOUT(p.core().runningCount() == 0, 10000);
        // The wording after the run is left open. It must keep the kind in front and be neither
        // the running text nor the one from before, which shows that the row was drawn anew.
        const QString ended = column(*p.window().Anzeige, 0).at(1);
        QVERIFY2(ended.startsWith("2:") && ended != "2:läuft" && ended != "2:abgbr.",
                 qPrintable(ended));
        QVERIFY(p.window().SyncNowAuftrag->isEnabled());

        // A file without pairs leaves nothing to start, so the button is off although a row is
        // selected.
        p.core().openJobFile(p.job("leer.kvd", jobText({})));
        select(*p.window().Vorgaenge, 1);
        QVERIFY(!p.window().SyncNowAuftrag->isEnabled());
    }

    void statusPanelDescribesThePairUnderThePointer() {
        Program p;
        // The expected texts follow from these keys. Tag=21 is 1 + 4 + 16, and the first, third
        // and fifth letters of "MdMdFss" are capitals; Stunde=7 and Minute=5 are padded to 07:05,
        // and Nachholen=1 adds the bracket. Doppelt selects the policy text, while Booten,
        // Herunterfahren and Idle each add a line of their own to the triggers.
        p.core().openJobFile(
            p.job("arten.kvd",
                  jobText({"Art=1\nDoppelt=1\nBooten=1\nZeiten=1\n[Zeit V1 Z1]\nTag=21\nStunde=7\n"
                           "Minute=5\nNachholen=1\n",
                           "Art=2\nDoppelt=2\nHerunterfahren=1\nIdle=1\n", "Art=3\nDoppelt=0\n"})));
        struct Case {
            int row;
            QString kind, policy, sync;
            QStringList triggers;
        };
        const Case cases[] = {
            {0,
             "Neuere Dateien übertragen:",
             "(Neueren behalten bei doppelter Änderung)",
             "Erstabgleich abgebrochen.",
             {"Beim Booten", "MdMdFss um 07:05 Uhr (evtl. nachholen)"}},
            {1,
             "Herkunft speichern",
             "(Immer Ziel überschreiben)",
             "Erstabgleich abgebrochen.",
             {"Beim Herunterfahren", "Beim Leerlauf"}},
            {2, "Archivieren", "(Inkrementell)", "Erstabgleich abgebrochen.", {}},
        };
        for (const Case& c : cases) {
            pointAt(*p.window().Anzeige, c.row);
            QCOMPARE(p.window().Status1->text(), c.kind);
            QCOMPARE(p.window().Status3->text(), c.policy);
            QVERIFY(!p.window().Status3->isHidden());
            QCOMPARE(p.window().Status2->text(), c.sync);
            QStringList triggers;
            // The list is compared whole, so lines left over from the row before would fail; the
            // third pair has no triggers and must find it empty.
            for (int i = 0; i < p.window().Zeiten->count(); ++i)
                triggers << p.window().Zeiten->item(i)->text();
            QCOMPARE(triggers, c.triggers);
        }
        QVERIFY(p.logged("Haupt:  Anzeige: Alles gesetzt"));
    }

    void minimumClientSizeAndEqualFolderColumns() {
        Program p;
        // Far below the minimum on purpose: the window has to stop at its smallest size, and the
        // checks that follow measure it there.
        p.window().resize(100, 100);
        p.settle();
        // The menu bar is taken off because the minimum of 267 applies to the area below it.
        const int client = p.window().height() - p.window().menuBar()->height();
        QVERIFY(p.window().width() >= 427);
        QVERIFY(client >= 267);
        // At the narrowest the trigger list still shows its longest lines whole.
        const QFontMetrics metrics = p.window().Zeiten->fontMetrics();
        // The width of a scroll bar is deducted, so the lines still fit when the list is long
        // enough to need one.
        for (const char* line : {"MdMdFss um 07:00 (evtl. nachholen)", "Beim Herunterfahren"})
            QVERIFY2(metrics.horizontalAdvance(line) <=
                         p.window().Zeiten->viewport()->width() -
                             p.window().Zeiten->style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                     line);
        p.window().resize(800, 400);
        p.settle();
        const QTableView& grid = *p.window().Anzeige;
        QVERIFY(grid.columnWidth(0) >= 64);
        QCOMPARE(grid.columnWidth(1), grid.columnWidth(2));
        QVERIFY(grid.columnWidth(1) > 250);
        // Both folder columns share what the first leaves over, and the sum must not pass the
        // viewport, or the grid would scroll sideways.
        QVERIFY(grid.columnWidth(0) + 2 * grid.columnWidth(1) <= grid.viewport()->width());
        QVERIFY(p.logged("Haupt:  FormResize"));
    }

    void trayMenuItemsInOrder() {
        Program p;
        QStringList texts;
        for (const QAction* action : p.window().IconMenu->actions())
            texts << (action->isSeparator() ? "-" : action->text());
        QCOMPARE(texts, QStringList({"&Alles synchronisieren", "&Bearbeiten", "-", "&Zeigen",
                                     "&Schließen", "Be&enden"}));
        // Compared with editorPresent() and not a fixed value, since whether an editor is there
        // depends on the place the test runs in.
        QCOMPARE(p.window().Bearbeiten1->isVisible(), p.window().editorPresent());
        QCOMPARE(p.window().Vorgang1->isVisible(), p.window().editorPresent());
        QCOMPARE(p.window().trayIcon->toolTip(), QString("Tandrel Hintergrund"));
    }

    // The tray is out of reach of a keyboard and a screen reader: each of its commands has
    // a way from the main window that does the same, a menu item or, for "Zeigen", a second
    // start of the program.
    void everyTrayCommandHasAWayFromTheMainWindow() {
        // One tray command and its counterpart. The step "before" brings the window into a state
        // where the command has something to do, and "done" looks for its effect; it has to be
        // false after the first and true after the command.
        struct Command {
            QString trayItem;
            QString menu, menuItem;  // none: a second start
            std::function<void(Program&)> before;
            std::function<bool(Program&)> done;
        };
        const auto nothing = [](Program&) {};
        const Command commands[] = {
            {"Alles synchronisieren", "Extras", "Alles synchronisieren", nothing,
             [](Program& p) { return p.logged("Haupt:  Alle Vorgänge starten"); }},
            // Hidden, and so disabled, while the editor is missing; shown here to be used.
            {"Bearbeiten", "Extras", "Vorgang bearbeiten",
             [](Program& p) {
                 p.window().Bearbeiten1->setVisible(true);
                 p.window().Vorgang1->setVisible(true);
             },
             [](Program& p) { return p.logged("Haupt: Editieren aufgerufen"); }},
            {"Zeigen", "", "", [](Program& p) { p.window().SchliessenClick(); },
             [](Program& p) { return p.window().isVisible(); }},
            {"Schließen", "Datei", "Schließen", [](Program& p) { p.window().show(); },
             [](Program& p) { return p.window().isHidden(); }},
            {"Beenden", "Datei", "Beenden", nothing, [](Program& p) { return p.questions == 1; }},
        };
        // Two programs per command, one for each way: log lines and counters stay, so in a shared
        // program the effect of the tray item would pass for that of the menu item.
        for (const Command& c : commands) {
            Program tray;
            c.before(tray);
            QAction* item = itemOf(tray.window().IconMenu->actions(), c.trayItem);
            QVERIFY2(item, qPrintable(c.trayItem));
            QVERIFY2(!c.done(tray), qPrintable(c.trayItem));
            item->trigger();
            QVERIFY2(c.done(tray), qPrintable(c.trayItem));

            Program window;
            c.before(window);
            // Here the test plays the second start: it takes the folder's instance, connects it to
            // the program and sends the message such a start would send. Delivery needs the event
            // loop, hence the polling in place of a direct check.
            if (c.menu.isEmpty()) {
                const QString folder = QString::fromStdString(window.dir.path());
                SingleInstance instance;
                QVERIFY(instance.acquire(folder));
                window.program.listenTo(instance);
                QVERIFY(sendToRunningProgram(folder, "zeigen"));
                QTRY_VERIFY2(c.done(window), qPrintable(c.trayItem));
                continue;
            }
            QAction* counterpart = menuItem(window.window(), c.menu, c.menuItem);
            QVERIFY2(counterpart, qPrintable(c.menuItem));
            counterpart->trigger();
            QVERIFY2(c.done(window), qPrintable(c.menuItem));
        }
    }

    // A screen reader names the tray menu and reads each item's caption; within each menu a
    // letter selects one item. The menus' own captions give Datei's "&Speichern" and
    // "&Schließen" one letter: pressing it moves between the two, Enter chooses.
    void menusAreNamedWithLettersOfTheirOwn() {
        Program p;
        QAccessibleInterface* tray = QAccessible::queryAccessibleInterface(p.window().IconMenu);
        QVERIFY(tray);
        QCOMPARE(tray->text(QAccessible::Name), QString("Tandrel Hintergrund"));
        QStringList names, letters;
        // The separator is a child too, with an empty name and no letter, and keeps its position
        // in both lists. The letter is reported as the caption writes it, so "Be&enden" gives
        // "Alt+e" in lower case.
        for (int i = 0; i < tray->childCount(); ++i) {
            names << tray->child(i)->text(QAccessible::Name);
            letters << tray->child(i)->text(QAccessible::Accelerator);
        }
        QCOMPARE(names, QStringList({"Alles synchronisieren", "Bearbeiten", "", "Zeigen",
                                     "Schließen", "Beenden"}));
        QCOMPARE(letters, QStringList({"Alt+A", "Alt+B", "", "Alt+Z", "Alt+S", "Alt+e"}));
        QCOMPARE(test::sharedMnemonics(*p.window().IconMenu), QStringList());

        // An empty list means no letter is used twice in that menu. Only Datei may have a clash,
        // and exactly this one; a new item that reuses a letter fails here.
        const std::pair<QString, QStringList> menus[] = {
            {"Datei", {"s: &Speichern | &Schließen"}}, {"Extras", {}}, {"Hilfe", {}}};
        for (const auto& [caption, shared] : menus) {
            const QAction* menu = itemOf(p.window().menuBar()->actions(), caption);
            QVERIFY2(menu && menu->menu(), qPrintable(caption));
            QCOMPARE(test::sharedMnemonics(*menu->menu()), shared);
        }
        QCOMPARE(test::sharedMnemonics(&p.window()), QStringList());
    }

    void closeHidesAndShowBringsBack() {
        Program p;
        p.window().move(300, 200);
        p.window().close();
        QVERIFY(p.window().isHidden());
        // With a tray the window is simply hidden, so the hint about minimising must not appear.
        QVERIFY(p.window().panels[0]->text().isEmpty());
        // Closing the window is not ending the program: no request to quit may have been made.
        QVERIFY(p.quits.empty());
        p.window().StartenClick();
        QVERIFY(p.window().isVisible());
        QCOMPARE(p.core().windowState(), 0);
    }

    // Without a tray a hidden window could not come back: each way of hiding it minimises
    // it, in sight in the taskbar, and a boot start starts minimised.
    void withoutATrayNothingIsHiddenOutOfReach() {
        // The same check for each entry point, because they reach the hiding by different routes
        // and a new one could miss the rule.
        const std::pair<const char*, std::function<void(TTandrel&)>> ways[] = {
            {"close box", [](TTandrel& w) { w.close(); }},
            {"Schließen", [](TTandrel& w) { w.SchliessenClick(); }},
            {"button", [](TTandrel& w) { w.Beenden1->click(); }},
            {"session end", [](TTandrel& w) { w.hideMainWindow(); }},
        };
        for (const auto& [name, hideIt] : ways) {
            Program p("", false, false);
            p.window().show();
            hideIt(p.window());
            // Qt counts a minimised window as visible, so both conditions are needed: the first
            // rules out hiding, the second shows that something happened at all.
            QVERIFY2(p.window().isVisible() && p.window().isMinimized(), name);
            QCOMPARE(p.core().windowState(), 0);
            QVERIFY(p.logged("Kein Infobereich: Fenster wird minimiert statt verborgen"));
            // Brings the window back to normal size; the hint stays in the panel so that it can be
            // read then.
            p.window().StartenClick();
            QVERIFY2(!p.window().isMinimized(), name);
            QCOMPARE(p.window().panels[0]->text(), kNoTrayHint);
        }
        // The third argument takes the tray away, so this boot start must not park the window: the
        // state is 0, where a boot start with a tray gives 2.
        Program boot("", true, false);
        QVERIFY(boot.window().isVisible() && boot.window().isMinimized());
        QCOMPARE(boot.core().windowState(), 0);
        QCOMPARE(boot.window().panels[0]->text(), kNoTrayHint);
        QCOMPARE(boot.window().panels[0]->toolTip(), kNoTrayHint);  // cut at the narrowest
    }

    void exitQuestionAnsweredBothWays() {
        Program p;
        p.window().Beenden1Click();
        QCOMPARE(p.questions, 1);
        QVERIFY(p.quits.empty());
        // This line is logged although the answer was no. It marks the attempt, so only the list
        // of quits tells whether the program went on to end.
        QVERIFY(p.logged("Haupt: Programm wird beendet"));

        p.exitAnswer = true;
        // A width different from the 900 set at construction, so the value read below can only
        // come from the size at the end.
        p.window().resize(640, 480);
        p.settle();
        p.window().Beenden1Click();
        // Exactly one entry after two attempts: the refused one left none.
        QCOMPARE(p.quits, std::vector<bool>({true}));
        // quitProgram only records here, so the settings must already be on disk when
        // Beenden1Click() returns.
        const IniFile settings(p.dir / "Main.sda");
        QCOMPARE(settings.readInteger("FormExe", "Breite", 0), 640);
        QVERIFY(p.logged("Haupt:  FormClose erledigt"));
    }

    // Parked at a boot start: no window; the end writes the place from before parking, and
    // "Zeigen" brings the window back there.
    void bootStartParksTheWindow() {
        Program p("", true);
        QCOMPARE(p.core().windowState(), 2);
        QVERIFY(!p.window().isVisible());
        p.exitAnswer = true;
        p.window().Beenden1Click();
        // The defaults of -1 tell a missing key from a saved position.
        const IniFile settings(p.dir / "Main.sda");
        QCOMPARE(settings.readInteger("FormExe", "PosX", -1), 120);
        QCOMPARE(settings.readInteger("FormExe", "PosY", -1), 80);

        // A new program, since the one above has already gone through its end.
        Program shown("", true);
        shown.window().StartenClick();
        QVERIFY(shown.window().isVisible());
        QCOMPARE(shown.window().pos(), QPoint(120, 80));
        QCOMPARE(shown.core().windowState(), 0);
    }

    void secondStartIsTurnedAwayAndShowsTheFirst() {
        TempDir dir;
        const QString folder = QString::fromStdString(dir.path());
        SingleInstance first;
        // Two instances in one process are enough here: acquire() succeeds for the first holder of
        // a folder and fails for the next while the first lives.
        QVERIFY(first.acquire(folder));
        SingleInstance second;
        QVERIFY(!second.acquire(folder));

        // The spies are connected before anything is sent, so no signal can be missed.
        QSignalSpy shown(&first, &SingleInstance::showRequested);
        QSignalSpy opened(&first, &SingleInstance::openRequested);
        QVERIFY(sendToRunningProgram(folder, "zeigen"));
        // A relative path would depend on the working directory of the sender, so it must raise no
        // signal: the single entry found below is the absolute path.
        QVERIFY(sendToRunningProgram(folder, "oeffnen relativ.kvd"));
        // Only the first space separates the command from the path; the one in "a b.kvd" belongs
        // to the name and has to survive.
        QVERIFY(sendToRunningProgram(folder, "oeffnen /tmp/a b.kvd"));
        QTRY_COMPARE(shown.count(), 1);
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), QString("/tmp/a b.kvd"));
    }
};

}  // namespace tandrel

// The test class is declared in a .cpp file, so its generated moc code is included after it;
// without that include the program would not link.
QTEST_MAIN(tandrel::MainWindowTest)
#include "mainwindow_test.moc"
