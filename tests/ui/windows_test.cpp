#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <clocale>
#include <filesystem>
#include <future>

#include "support/buildinfo.h"
#include "tests/fakes/corefixture.h"
#include "ui/aboutbox.h"
#include "ui/desktopprogram.h"
#include "ui/folderpicker.h"
#include "ui/progresswindow.h"
#include "ui/qtdialogs.h"
#include "ui/qtprogressdisplay.h"
#include "ui/qttextwidth.h"
#include "ui/shutdownwindow.h"

namespace tandrel {
namespace {

using namespace test;

// A program folder at log level 9 and a core whose runs are real, with the Qt message
// boxes, progress windows and shutdown window. The runs' end notifications are delivered
// while a test waits.
struct Program {
    Program() {
        std::setlocale(LC_ALL, "C");
        writeFile(dir / "Main.sda", "[Allgemein]\nLLev=9\n[Data]\nAnzSync=5\n");
        log.Reset(dir.path(), 1);
        core.IniLesen();
    }
    ~Program() {
        dialogs.closeAll();
        release();
        until([this] { return core.runningCount() == 0; });
    }

    // Waits, handling GUI events and run ends, until done; false after the timeout.
    bool until(const std::function<bool()>& done, int milliseconds = 30000) {
        const QDeadlineTimer deadline(milliseconds);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            mainThread.runPending();
            QTest::qWait(5);
        }
        return true;
    }

    // Every run stops after its first folder level until release().
    void holdRunsAfterFirstLevel() {
        levelWalked = [this] { gate.wait(); };
    }
    void release() {
        if (!released_.exchange(true)) open_.set_value();
    }

    std::string job(const std::string& keys, int version = 2) {
        const std::string von = dir / "von";
        const std::string nach = dir / "nach";
        std::filesystem::create_directories(von);
        std::filesystem::create_directories(nach);
        writeFile(dir / "paar.kvd", "[Allgemein]\nAnzahl=1\nVersion=" + std::to_string(version) +
                                        "\n[Vorgang 1]\nHerkunft=" + von + "\nZiel=" + nach +
                                        "\nUnterverzeichnisse=1\n" + keys);
        return dir / "paar.kvd";
    }
    void load(const std::string& path) { core.oeffnen(core.addJobFile(path)); }

    TempDir dir;
    FakeClock clock;
    QtDialogs dialogs;
    LogWriter log{clock, dialogs, "Debugversion"};
    FixedTextWidth width;
    TaskQueue mainThread;
    QtProgressDisplay progress;
    TShutform shutform{[this] { core.ShutsofortClick(); }};
    RecordingDisplay display;  // the main window and the start screen
    RecordingSession session;
    FakeTimer timer1;
    FakeTimer timer2;
    FakeTimer vorgangsTimer;
    // Set before the first run starts; called on the run's thread.
    std::function<void()> levelWalked;
    CoreContext context{{log,
                         dialogs,
                         clock,
                         width,
                         mainThread,
                         &progress,
                         nullptr,
                         [this](const std::string&) {
                             if (levelWalked) levelWalked();
                         },
                         {},
                         {},
                         WhenPairBusy::Wait},
                        display,
                        display,
                        display,
                        shutform,
                        session,
                        timer1,
                        timer2,
                        vorgangsTimer};
    TandrelCore core{context};

    std::promise<void> open_;
    std::shared_future<void> gate{open_.get_future().share()};
    std::atomic<bool> released_{false};
};

// A file with its folders.
void put(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeFile(path, text);
}

QList<QWidget*> visible(const char* objectName) {
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->objectName() == objectName) found.append(widget);
    return found;
}

QString textOf(QWidget* window, const char* name) {
    if (auto* edit = window->findChild<QLineEdit*>(name)) return edit->text();
    if (auto* label = window->findChild<QLabel*>(name)) return label->text();
    return "<" + QString(name) + " fehlt>";
}

QAbstractButton* buttonOf(QWidget* window, const QString& text) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

// The whole desktop program on a temporary program folder, with the Qt message boxes and
// progress windows; its exit question answered "OK" and its end recorded.
struct Desktop {
    Desktop() {
        std::setlocale(LC_ALL, "C");
        writeFile(dir / "Main.sda", "[Allgemein]\nLLev=9\n[Data]\nAnzSync=5\n");
        program.window().askExit = [] { return true; };
        program.window().beforeStop = [this] { dialogs.closeAll(); };
        program.window().quitProgram = [this](bool runsEnded) { quits.push_back(runsEnded); };
        program.start(false);
    }
    ~Desktop() {
        dialogs.closeAll();
        program.core().stopAllRuns(std::chrono::seconds(30));
    }
    std::string job(const std::string& keys) {
        std::filesystem::create_directories(dir / "von");
        std::filesystem::create_directories(dir / "nach");
        writeFile(dir / "paar.kvd",
                  "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nHerkunft=" + dir / "von" +
                      "\nZiel=" + dir / "nach" + "\nUnterverzeichnisse=1\n" + keys);
        return dir / "paar.kvd";
    }

    TempDir dir;
    FakeClock clock;
    QtDialogs dialogs;
    QtProgressDisplay progress;
    RecordingDisplay otherWindows;
    RecordingSession session;
    DesktopProgram program{
        clock, {dialogs, otherWindows, otherWindows, &progress, session}, kDebugBuildTag};
    std::vector<bool> quits;
};

// Every file under folder whose content differs from the file of the same name under source.
QStringList incompleteCopies(const std::string& source, const std::string& folder) {
    QStringList wrong;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const auto relative = std::filesystem::relative(entry.path(), folder);
        const std::string original = (std::filesystem::path(source) / relative).string();
        if (!fileExists(original) || readFile(entry.path()) != readFile(original))
            wrong << QString::fromStdString(relative.string());
    }
    return wrong;
}

}  // namespace

class WindowsTest : public QObject {
    Q_OBJECT

private slots:
    // Each run shows its own window, which follows the run; "Abbrechen" stops only its run.
    void progressWindowsFollowRunsAndCancelStopsOne() {
        Program p;
        p.holdRunsAfterFirstLevel();
        const std::string von = p.dir / "von";
        for (const char* sub : {"a", "b", "c"}) put(von + "/" + sub + "/f.txt", "12345");
        p.load(p.job("Art=2\n"));
        const std::string other = p.dir / "von2";
        put(other + "/g/f.txt", "12345");
        put(other + "/h/f.txt", "12345");
        std::filesystem::create_directories(p.dir / "nach2");
        writeFile(p.dir / "zwei.kvd",
                  "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nHerkunft=" + other +
                      "\nZiel=" + p.dir / "nach2" + "\nUnterverzeichnisse=1\nArt=2\n");
        p.load(p.dir / "zwei.kvd");
        p.core.SyncNowAllClick();

        // Both runs wait after their first level, with one file copied each.
        QList<QWidget*> windows;
        QVERIFY(p.until([&] {
            windows = visible("Kopie");
            return windows.size() == 2 &&
                   textOf(windows[0], "AnzahlDat") == "Anzahl Dateien: 1 kopiert" &&
                   textOf(windows[1], "AnzahlDat") == "Anzahl Dateien: 1 kopiert";
        }));
        QCOMPARE(p.progress.openWindows(), 2);
        QWidget* first =
            textOf(windows[0], "VonDir") == QString::fromStdString(von) ? windows[0] : windows[1];
        QCOMPARE(first->windowTitle(), "Kopier- und Vergleichsfortschritt");
        QCOMPARE(textOf(first, "NachDir"), QString::fromStdString(p.dir / "nach"));
        QCOMPARE(textOf(first, "Art"), "Herkunft auf Ziel (neuere Herkunft)");
        QVERIFY(first->findChild<QCheckBox*>("UV")->isChecked());
        QVERIFY(textOf(first, "AktDat").endsWith("/f.txt"));
        QCOMPARE(textOf(first, "KB"), "Summe: 0 kB / Akt.: 5 Bytes");
        QVERIFY(!(first->windowFlags() & Qt::WindowCloseButtonHint));
        first->close();  // no close box, and Alt+F4 leaves it open
        QVERIFY(first->isVisible());

        QTest::mouseClick(buttonOf(first, "Abbrechen"), Qt::LeftButton);
        p.release();
        QVERIFY(p.until([&] { return p.core.runningCount() == 0; }));
        QVERIFY(p.until([&] { return visible("Kopie").isEmpty(); }));
        QCOMPARE(p.progress.openWindows(), 0);

        int copied = 0;
        for (const char* sub : {"a", "b", "c"})
            copied += fileExists(p.dir / "nach/" + sub + "/f.txt");
        QCOMPARE(copied, 1);  // cancelled after the first level
        QVERIFY(fileExists(p.dir / "nach2/g/f.txt"));
        QVERIFY(fileExists(p.dir / "nach2/h/f.txt"));
    }

    // The question of a run is answered while the GUI thread goes on; only the run waits.
    void questionOfARunLeavesTheGuiResponsive() {
        Program p;
        const std::string von = p.dir / "von/f.txt";
        const std::string nach = p.dir / "nach/f.txt";
        put(von, "Herkunft");
        put(nach, "Ziel");
        setMtime(von, 1749204000);   // 2025
        setMtime(nach, 1770091506);  // 2026
        p.load(p.job("Art=1\nDoppelt=0\n"));
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        p.core.SyncNowAllClick();

        QList<QWidget*> boxes;
        QVERIFY(p.until([&] { return !(boxes = visible("Meldung")).isEmpty(); }));
        auto* box = qobject_cast<QMessageBox*>(boxes.front());
        QCOMPARE(box->windowTitle(), "Warnung");
        QCOMPARE(box->windowModality(), Qt::NonModal);
        QVERIFY(box->text().startsWith("Die Datei /f.txt\nwurde sowohl im Verzeichnis\n1: "));
        QStringList buttons;
        for (QAbstractButton* button : box->buttons()) buttons << button->text();
        QCOMPARE(buttons, QStringList({"Ja", "Nein", "Ignorieren", "Alles"}));
        const int ticksAtQuestion = ticks;
        QTest::qWait(300);
        QVERIFY(ticks >= ticksAtQuestion + 10);
        QCOMPARE(p.core.runningCount(), 1);  // the run waits for its answer
        QCOMPARE(readFile(nach), "Ziel");

        QTest::mouseClick(buttonOf(box, "Ja"), Qt::LeftButton);
        QVERIFY(p.until([&] { return p.core.runningCount() == 0; }));
        QCOMPARE(readFile(nach), "Herkunft");  // "Ja": 1 to 2
        QVERIFY(visible("Meldung").isEmpty());
    }

    // At program end every open question is answered as closed, and later ones at once.
    void closingTheQuestionsReleasesTheAskingThreads() {
        QtDialogs dialogs;
        auto asked = std::async(std::launch::async, [&] {
            return dialogs.askDoubleChange("Warnung", "Die Datei /f.txt");
        });
        QVERIFY(QTest::qWaitFor([] { return !visible("Meldung").isEmpty(); }));
        auto later = std::async(std::launch::async, [&] { return dialogs.askGoAhead("W", "?"); });
        dialogs.closeAll();
        QCOMPARE(asked.get(), DoubleChangeAnswer::Closed);
        QCOMPARE(later.get(), false);
        QCOMPARE(dialogs.askLogFailure("Tandrel - Logdatei", "?"), LogFailureAnswer::Ignore);
        QVERIFY(QTest::qWaitFor([] { return visible("Meldung").isEmpty(); }));
    }

    // The choice made in the shutdown window is the way the core ends the session.
    void shutdownWindowChoiceEndsTheSession() {
        Program p;
        p.holdRunsAfterFirstLevel();
        put(p.dir / "von/a/f.txt", "x");
        writeFile(p.dir / "Main.sda",
                  "[Allgemein]\nLLev=9\n[Data]\nAnzSync=5\n[Hauptprogramm]\nHaltezeit=10001\n");
        p.core.IniLesen();
        p.load(p.job("Art=2\nHerunterfahren=1\n"));

        QVERIFY(!p.core.WMQueryEndSession());
        QList<QWidget*> windows = visible("Shutform");
        QCOMPARE(windows.size(), 1);
        QWidget* window = windows.front();
        QCOMPARE(window->windowTitle(), "Tandrel");
        QCOMPARE(textOf(window, "Label1"),
                 "Das Herunterfahren / Abmelden wurde unterbrochen, um Verzeichnisse zu "
                 "überprüfen. Danach wird:");
        QVERIFY(!(window->windowFlags() & Qt::WindowCloseButtonHint));
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(window->isVisible());

        QTest::mouseClick(buttonOf(window, "Neustart"), Qt::LeftButton);
        p.release();
        QVERIFY(p.until([&] { return p.core.runningCount() == 0; }));
        QVERIFY(p.session.ended.empty());  // the hold time is not over
        p.core.Timer2Timer();
        QCOMPARE(p.session.ended.size(), size_t{1});
        QCOMPARE(p.session.ended.front(), SessionEndMode::Neustart);

        QTest::mouseClick(buttonOf(window, "Abmelden"), Qt::LeftButton);
        QTest::mouseClick(buttonOf(window, "Sofort herunterfahren"), Qt::LeftButton);
        QCOMPARE(p.session.ended.size(), size_t{2});
        QCOMPARE(p.session.ended.back(), SessionEndMode::Abmelden);
    }

    // The picker opens at the preset folder and names it in its status line; confirming
    // gives the folder without a trailing "/", cancelling leaves Folder as it was.
    void folderPickerStartsAtThePresetFolder() {
        TempDir dir;
        const std::string preset = dir / "Sicherung";
        std::filesystem::create_directories(preset);
        for (const bool confirm : {true, false}) {
            TBrowse browse;
            browse.Title = "Verzeichnis für gelöschte Dateien";
            browse.Folder = preset + "/";
            QString title;
            QString status;
            QTimer::singleShot(0, [&] {
                const QList<QWidget*> open = visible("Browse");
                if (open.isEmpty()) return;
                auto* dialog = qobject_cast<QDialog*>(open.front());
                title = dialog->windowTitle();
                status = textOf(dialog, "Status");
                confirm ? dialog->accept() : dialog->reject();
            });
            QCOMPARE(browse.Execute(), confirm);
            QCOMPARE(title, "Verzeichnis für gelöschte Dateien");
            QCOMPARE(status, QString::fromStdString(preset + "/"));
            QCOMPARE(browse.Folder, confirm ? preset : preset + "/");
        }
        // A preset not made yet opens at its nearest existing parent.
        TBrowse browse;
        browse.Folder = preset + "/neu/tief";
        QString opened;
        QTimer::singleShot(0, [&] {
            const QList<QWidget*> open = visible("Browse");
            if (open.isEmpty()) return;
            auto* dialog = qobject_cast<QFileDialog*>(open.front());
            opened = dialog->directory().path();
            dialog->reject();
        });
        QVERIFY(!browse.Execute());
        QCOMPARE(opened, QString::fromStdString(preset));
    }

    // Starting the same pair twice runs it once; "Abbrechen" twice stops it once.
    void startTwiceAndCancelTwice() {
        Program p;
        p.holdRunsAfterFirstLevel();
        for (const char* sub : {"a", "b"})
            put(p.dir / ("von/" + std::string(sub) + "/f.txt"), "12345");
        p.load(p.job("Art=2\n"));
        p.core.SyncNowAllClick();
        p.core.SyncNowAllClick();
        QList<QWidget*> windows;
        QVERIFY(p.until([&] { return (windows = visible("Kopie")).size() == 1; }));
        p.core.SyncNowAllClick();
        QTest::qWait(50);
        p.mainThread.runPending();
        QCOMPARE(p.core.runningCount(), 1);
        QCOMPARE(visible("Kopie").size(), 1);

        QAbstractButton* cancel = buttonOf(windows.front(), "Abbrechen");
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTest::mouseClick(cancel, Qt::LeftButton);
        p.release();
        QVERIFY(p.until([&] { return p.core.runningCount() == 0; }));
        QVERIFY(p.until([&] { return visible("Kopie").isEmpty(); }));
        QCOMPARE(p.progress.openWindows(), 0);
    }

    // Removing a job file whose pair runs stops the run; its end is still counted.
    void removeAJobFileWhileItsPairRuns() {
        Program p;
        p.holdRunsAfterFirstLevel();
        put(p.dir / "von/a/f.txt", "12345");
        p.load(p.job("Art=2\n"));
        p.core.SyncNowAllClick();
        QVERIFY(p.until([&] { return visible("Kopie").size() == 1; }));
        p.core.VorgangLoeschenClick(1);
        QVERIFY(p.core.jobFiles().empty());
        p.release();
        QVERIFY(p.until([&] { return p.core.runningCount() == 0; }));
        QVERIFY(p.until([&] { return visible("Kopie").isEmpty(); }));
    }

    // A job file that cannot be read and a pair whose folder vanished leave the program
    // usable: the status bar says how the run ended, and the next run of the pair works.
    void badJobFileAndVanishedFolder() {
        Desktop d;
        TandrelCore& core = d.program.core();
        core.openJobFile(d.dir / "fehlt.kvd");
        writeFile(d.dir / "kaputt.kvd", "kein Vorgang\n\x01\x02");
        core.openJobFile(d.dir / "kaputt.kvd");
        const size_t loaded = core.jobFiles().size();
        core.openJobFile(d.job("Art=2\n"));
        QCOMPARE(core.jobFiles().size(), loaded + 1);

        std::filesystem::remove_all(d.dir / "von");
        core.SyncNowAllClick();
        QList<QWidget*> boxes;
        QVERIFY(QTest::qWaitFor([&] { return !(boxes = visible("Meldung")).isEmpty(); }, 30000));
        auto* box = qobject_cast<QMessageBox*>(boxes.front());
        QVERIFY(box->text().endsWith("/von Verzeichnis nicht gefunden"));
        QCOMPARE(d.program.window().panels[0]->text(), "");  // the run waits for the "OK"
        QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor(
            [&] { return d.program.window().panels[0]->text().startsWith("Vergleich "); }, 30000));
        QCOMPARE(d.program.window().panels[0]->text(), "Vergleich abgebrochen: ");
        QVERIFY(QTest::qWaitFor([&] { return visible("Kopie").isEmpty(); }));
        QCOMPARE(core.runningCount(), 0);

        put(d.dir / "von/f.txt", "wieder da");
        d.program.window().panels[0]->clear();
        core.SyncNowAllClick();
        QVERIFY(QTest::qWaitFor(
            [&] { return d.program.window().panels[0]->text() == "Vergleich beendet: "; }, 30000));
        QCOMPARE(readFile(d.dir / "nach/f.txt"), "wieder da");
    }

    // "Beenden" while a run asks its question: the question closes, the run ends, the
    // target file is untouched.
    void exitWhileARunAsks() {
        Desktop d;
        const std::string von = d.dir / "von/f.txt";
        const std::string nach = d.dir / "nach/f.txt";
        put(von, "Herkunft");
        put(nach, "Ziel");
        setMtime(von, 1749204000);
        setMtime(nach, 1770091506);
        d.program.core().openJobFile(d.job("Art=1\nDoppelt=0\n"));
        d.program.core().SyncNowAllClick();
        QVERIFY(QTest::qWaitFor([] { return !visible("Meldung").isEmpty(); }, 30000));

        d.program.window().Beenden1Click();
        QCOMPARE(d.quits, std::vector<bool>({true}));
        QCOMPARE(d.program.core().runningCount(), 0);
        QCOMPARE(readFile(nach), "Ziel");
        QVERIFY(QTest::qWaitFor([] { return visible("Meldung").isEmpty(); }));
    }

    // "Beenden" while a run copies: it is asked to stop, and every file under a real name
    // in the target is complete.
    void exitWhileRunsCopy() {
        Desktop d;
        const std::string big(4 << 20, 'x');
        for (int i = 0; i < 12; ++i) put(d.dir / ("von/d" + std::to_string(i) + "/f.bin"), big);
        d.program.core().openJobFile(d.job("Art=2\n"));
        d.program.core().SyncNowAllClick();
        QVERIFY(QTest::qWaitFor([&] { return !visible("Kopie").isEmpty(); }, 30000));

        d.program.window().Beenden1Click();
        QCOMPARE(d.quits, std::vector<bool>({true}));
        QCOMPARE(d.program.core().runningCount(), 0);
        QCOMPARE(incompleteCopies(d.dir / "von", d.dir / "nach"), QStringList());
    }

    // Closing the main window, the progress windows' owner, while a run copies: the run
    // goes on to its end, its window closes, and the main window comes back.
    void closeTheMainWindowWhileARunCopies() {
        Desktop d;
        put(d.dir / "von/f.txt", "12345");
        d.program.core().openJobFile(d.job("Art=2\n"));
        d.program.core().SyncNowAllClick();
        d.program.window().close();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return fileExists(d.dir / "nach/f.txt") && d.program.core().runningCount() == 0 &&
                       visible("Kopie").isEmpty() && d.progress.openWindows() == 0;
            },
            30000));
        QCOMPARE(readFile(d.dir / "nach/f.txt"), "12345");
        QVERIFY(d.quits.empty());
        d.program.window().StartenClick();
        QVERIFY(d.program.window().isVisible());
    }

    // Run ends reach the core while a modal dialog (the settings) is open.
    void runsEndWhileAModalDialogIsOpen() {
        Desktop d;
        put(d.dir / "von/f.txt", "12345");
        d.program.core().openJobFile(d.job("Art=2\n"));
        QDialog settings(&d.program.window());
        QTimer::singleShot(0, [&] { d.program.core().SyncNowAllClick(); });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (d.program.core().runningCount() == 0 && fileExists(d.dir / "nach/f.txt") &&
                visible("Kopie").isEmpty())
                settings.accept();
        });
        poll.start(20);
        QTimer::singleShot(30000, &settings, &QDialog::reject);
        QCOMPARE(settings.exec(), int(QDialog::Accepted));
        QCOMPARE(readFile(d.dir / "nach/f.txt"), "12345");
        QVERIFY(d.program.window().isVisible());
    }

    // "Keine Daten geladen " until a job file is read; its version once one is.
    // The counts and the kind change during a run; the window keeps its size all the same.
    void progressWindowKeepsItsSizeWhileItsTextsChange() {
        QtTextWidth width(QApplication::font());
        KopieWindow window(std::make_shared<TKopie>(width));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize designed = window.size();
        for (const char* name : {"Art", "AnzahlDat", "KB"}) {
            window.findChild<QLabel*>(name)->setText(QString(80, QChar('8')));
            QApplication::processEvents();
            QCOMPARE(window.size(), designed);
        }
    }

    void aboutBoxShowsTheVersionsAndTheLoadedJobFileVersion() {
        Program p;
        TAboutBox about([&] { return p.core.fileVersion(); });
        about.show();
        QCOMPARE(about.windowTitle(), "Tandrel");
        QCOMPARE(textOf(&about, "Version"), "1.1.1.4");
        QCOMPARE(textOf(&about, "Engine"), "1.1.6.2");
        QCOMPARE(textOf(&about, "VPrg"), "1");
        QCOMPARE(textOf(&about, "VSync"), "Keine Daten geladen ");
        QCOMPARE(textOf(&about, "VSyncPrg"), "(Speichere mit 2)");
        about.hide();

        p.load(p.job("Art=2\n", 1));  // version 1, converted to 2 on loading
        about.show();
        QCOMPARE(textOf(&about, "VSync"), "2");
    }
};

}  // namespace tandrel

int main(int argc, char** argv) {
    Q_INIT_RESOURCE(resources);
    QApplication app(argc, argv);
    tandrel::WindowsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "windows_test.moc"
