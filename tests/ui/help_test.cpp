/*
 * Checks the table of help contexts against the HTML pages in the source folder, and then how Help
 * turns a number, a menu command or an F1 press into a URL. Help is given a function in place of
 * the browser, so a case can record the URLs or play a failure. The scripted dialogs show whether
 * the user would have seen an error. Each case builds the objects it needs, so no state passes
 * from one to the next.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <set>

#include "support/logwriter.h"
#include "tests/fakes/fakeclock.h"
#include "tests/fakes/scripteddialogs.h"
#include "tests/fakes/tempdir.h"
#include "ui/help.h"

namespace tandrel {

class HelpTest : public QObject {
    Q_OBJECT

private:
    // Page names are appended to this path directly, so it has to end with a slash.
    const std::string source = TANDREL_HELP_SOURCE;

    // The anchors (id="...") of a page of the help folder.
    std::set<QString> anchors(const QString& page) {
        // A page that cannot be read yields an empty set, so an anchor looked up in it counts as
        // missing.
        QFile file(QString::fromStdString(source) + page);
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QString text = QString::fromUtf8(file.readAll());
        std::set<QString> ids;
        // The word boundary keeps attributes whose names merely end in these letters, such as
        // "grid", from counting as ids.
        for (const auto& match : QRegularExpression("\\bid=\"([^\"]+)\"").globalMatch(text))
            ids.insert(match.captured(1));
        return ids;
    }
    // Splits a target at its first '#': "info.html#ctx13" needs the file info.html and the id
    // ctx13 in it. Without an anchor the file alone is enough.
    bool resolves(const QString& target) {
        const QString page = target.section('#', 0, 0);
        const QString anchor = target.section('#', 1);
        if (!QFile::exists(QString::fromStdString(source) + page)) return false;
        return anchor.isEmpty() || anchors(page).count(anchor) == 1;
    }

private slots:
    void everyContextOfTheWindowsHasItsAnchor() {
        // The help contexts the windows and menus carry.
        const std::set<int> used = {1,   5,   13,  107, 200, 201, 202,
                                    203, 204, 300, 301, 302, 303, 304};
        std::set<int> inTable;
        for (const HelpContext& context : helpContexts()) {
            inTable.insert(context.number);
            const QString target = QString::fromUtf8(context.target);
            QVERIFY2(resolves(target), qPrintable(target));
            // Ties the number to the anchor's name: context 107 must point at "#ctx107", whichever
            // page holds it.
            QCOMPARE(target.section('#', 1), QString("ctx%1").arg(context.number));
        }
        // Compares in both directions: a number missing from the table fails, and so does an extra
        // one that is not in the list above. A new context therefore has to be added to both.
        QVERIFY(inTable == used);
    }

    void everyLinkBetweenThePagesLeadsSomewhere() {
        const QStringList pages = QDir(QString::fromStdString(source)).entryList({"*.html"});
        // With a wrong or empty folder the loop below would check nothing and still pass.
        QVERIFY(pages.size() >= 15);
        // Colons are excluded, so links with a scheme, such as mailto, are not followed; only
        // links between the pages and within them are.
        const QRegularExpression link("href=\"([^\":]+)\"");
        for (const QString& page : pages) {
            QFile file(QString::fromStdString(source) + page);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (const auto& match : link.globalMatch(text)) {
                QString target = match.captured(1);
                // A link like "#ctx5" names no file, so the page that holds it is put in front
                // before resolving.
                if (target.startsWith('#')) target = page + target;
                QVERIFY2(resolves(target), qPrintable(page + " -> " + target));
            }
        }
    }

    void f1OpensTheContextOfTheFocusedControl() {
        test::FakeClock clock;
        test::ScriptedDialogs dialogs;
        LogWriter log(clock, dialogs, "Internetversion");
        std::vector<QUrl> opened;
        // Returning true reports the page as opened. The first folder in the list does not exist,
        // so the expected URLs also show that the search goes on to the second.
        Help help(log, dialogs,
                  [&](const QUrl& url) {
                      opened.push_back(url);
                      return true;
                  },
                  {"/gibt/es/nicht/", source});
        help.installF1Handler();

        QWidget window;
        window.setProperty("helpContext", 300);
        QWidget page(&window);
        page.setProperty("helpContext", 302);
        QLineEdit field(&page);  // no context of its own: its page's counts
        // Sits directly in the window, outside the page with 302, so the window's 300 applies.
        QLineEdit other(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        struct Case {
            QWidget* focus;
            QString expected;
        };
        const Case cases[] = {
            {&field, "einstellungen.html#ctx302"},
            {&other, "einstellungen.html#ctx300"},
        };
        for (const Case& c : cases) {
            // Emptied for each case, so that the count of one below belongs to this key press
            // alone.
            opened.clear();
            QTest::keyClick(c.focus, Qt::Key_F1);
            QCOMPARE(opened.size(), size_t(1));
            QUrl expected =
                QUrl::fromLocalFile(QString::fromStdString(source) + c.expected.section('#', 0, 0));
            // The fragment is set separately because fromLocalFile would take a '#' as part of the
            // file name.
            expected.setFragment(c.expected.section('#', 1));
            QCOMPARE(opened[0], expected);
        }
        opened.clear();
        QTest::keyClick(&field, Qt::Key_F1, Qt::ShiftModifier);  // not F1 alone: no help
        QVERIFY(opened.empty());
        QVERIFY(dialogs.shown().empty());
    }

    void theActiveMenuItemComesFirstThenTheWayUp() {
        QMenu menu;
        menu.setProperty("helpContext", 200);
        QAction* about = menu.addAction("Inf&o...");
        about->setProperty("helpContext", 13);
        QAction* plain = menu.addAction("&Status");
        menu.setActiveAction(about);
        QCOMPARE(helpTargetOf(&menu), std::string("info.html#ctx13"));
        // This entry carries no context, so the search moves on to the menu itself and finds 200.
        menu.setActiveAction(plain);
        QCOMPARE(helpTargetOf(&menu), std::string("hauptfenster.html#ctx200"));

        QWidget progress;  // a window without a context number names its page
        progress.setProperty("helpPage", "fortschritt.html");
        QWidget inside(&progress);
        inside.setProperty("helpContext", 999);  // unknown numbers do not count
        QCOMPARE(helpTargetOf(&inside), std::string("fortschritt.html"));
        QWidget lonely;
        // With neither property on the widget nor a parent to ask, the result is an empty string.
        QCOMPARE(helpTargetOf(&lonely), std::string());
    }

    void theMenuCommandsAndAMissingPageOpenWhatTheySay() {
        test::FakeClock clock;
        test::ScriptedDialogs dialogs;
        LogWriter log(clock, dialogs, "Internetversion");
        // Holds only the contents and search pages, so that every other target has to fall back.
        test::TempDir dir;
        QDir().mkpath(QString::fromStdString(dir / "help"));
        for (const char* page : {"index.html", "suchen.html"})
            test::writeFile(dir / "help/" + page, "<html></html>");
        const QString folder = QString::fromStdString(dir / "help/");
        std::vector<QUrl> opened;
        Help help(log, dialogs,
                  [&](const QUrl& url) {
                      opened.push_back(url);
                      return true;
                  },
                  {dir / "help/"});
        help.command(Help::kContents);
        help.command(Help::kSearch);
        help.command(Help::kHelpOnHelp);  // its page is missing: the contents instead
        help.showContext(301);            // so is this one
        help.showContext(999);            // unknown
        const QUrl contents = QUrl::fromLocalFile(folder + "index.html");
        // One URL per call, in order: only the search command reaches its own page, and the other
        // four end at index.html without a fragment.
        const std::vector<QUrl> expected = {contents, QUrl::fromLocalFile(folder + "suchen.html"),
                                            contents, contents, contents};
        QVERIFY(opened == expected);
        QVERIFY(dialogs.shown().empty());
    }

    void theHelpIsLookedForBesideTheProgramThenInTheInstall() {
        const std::vector<std::string> folders = helpFolders("/opt/tandrel/bin/");
        // Guards the access to the second entry below, as QVERIFY leaves the function on failure.
        QVERIFY(folders.size() >= 2);
        QCOMPARE(folders[0], std::string("/opt/tandrel/bin/help/"));
        // The program folder's "bin/" is replaced by "share/tandrel/help/", one level up.
        QCOMPARE(folders[1], std::string("/opt/tandrel/share/tandrel/help/"));
        // The install folder set at build time comes last; it is defined without a trailing slash,
        // which the list adds.
        QCOMPARE(folders.back(), std::string(TANDREL_INSTALL_HELP_DIR) + "/");
    }

    void aBrowserThatDoesNotOpenIsReported() {
        test::FakeClock clock;
        test::ScriptedDialogs dialogs;
        LogWriter log(clock, dialogs, "Internetversion");
        // The function returns false, as when no browser could be started. The page itself exists,
        // so the failure comes from opening and not from the search.
        Help help(log, dialogs, [](const QUrl&) { return false; }, {source});
        help.showContext(107);
        const auto shown = dialogs.shown();
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].text, "Die Hilfeseite konnte nicht geöffnet werden:\rfile://" + source +
                                    "herunterfahren.html#ctx107");
    }

    void aMissingHelpFolderIsLoggedAndSaysWhereItLooked() {
        test::FakeClock clock;
        test::ScriptedDialogs dialogs;
        test::TempDir dir;
        test::writeFile(dir / "Main.sda", "[Allgemein]\nLLev=1\n");
        LogWriter log(clock, dialogs, "Internetversion");
        // Points the log at the temporary folder, where Main.log is read back below; it has to
        // precede the call that logs.
        log.Reset(dir.path(), 1);
        bool called = false;
        // The assignment also serves as the return value; neither folder exists, so the function
        // must not be reached at all.
        Help help(log, dialogs, [&](const QUrl&) { return called = true; },
                  {dir / "a/", dir / "b/"});
        help.showContext(200);
        QVERIFY(!called);
        const auto shown = dialogs.shown();
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].title, std::string("Fehler"));
        // Both folders appear in search order, one to a line in the dialog; the log entry below
        // joins them with a comma instead.
        QCOMPARE(shown[0].text,
                 "Die Hilfe wurde nicht gefunden.\rGesucht in:\r" + dir / "a/" + "\r" + dir / "b/");
        const std::vector<std::string> lines = test::logTexts(dir / "Main.log");
        // Calling back() on an empty vector is undefined, so a log without lines has to stop the
        // case here.
        QVERIFY(!lines.empty());
        QCOMPARE(lines.back(),
                 "(1)Haupt: Hilfe nicht gefunden in " + dir / "a/" + ", " + dir / "b/");
    }
};

}  // namespace tandrel

QTEST_MAIN(tandrel::HelpTest)
#include "help_test.moc"
