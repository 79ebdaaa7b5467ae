/*
 * Runs the whole desktop program on a temporary folder and checks what it does when job files
 * change on disk or are handed over from another process. A test writes a job file, opens it
 * through the core or a message, replaces it by rename and then lets the event loop run until the
 * pairs show the new keys. The pairs are watched through pointers taken before the change, so the
 * tests also show that a reload updates pairs in place. Negative checks wait a fixed time instead,
 * because there is nothing to poll for.
 */
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <clocale>
#include <filesystem>

#include "support/inifile.h"
#include "support/settings.h"
#include "support/startfiles.h"
#include "tests/fakes/corefixture.h"
#include "tests/fakes/fakeclock.h"
#include "tests/fakes/pairhold.h"
#include "tests/fakes/scripteddialogs.h"
#include "tests/fakes/tempdir.h"
#include "ui/desktopprogram.h"
#include "ui/singleinstance.h"

namespace tandrel {
namespace {

using test::TempDir;

// The desktop program on a temporary program folder at log level 4, started, with a job
// file of real folders.
class Desktop {
public:
    Desktop() {
        // The settings must exist before start() for log level 4 to count; logged() depends on
        // that level.
        test::writeFile(dir / "Main.sda", "[Allgemein]\nLLev=4\n");
        program.window().trayAvailable = [] { return true; };
        program.start(false);
        while (program.core().inStartPhase()) program.core().Timer1Timer();
    }
    // Runs started by the test end before the program they report to.
    ~Desktop() { QVERIFY(program.core().stopAllRuns(std::chrono::seconds(20))); }
    // One kind-2 pair per target folder below the folder "von", each with the keys given.
    std::string job(const std::string& name, const std::vector<std::string>& targets,
                    const std::string& keys = "") {
        // The text for targets {"nach", "nach2"} has Anzahl=2 and the sections Vorgang 1 and
        // Vorgang 2, both with "von" as source. The keys land at the end of each section, so each
        // must end in a newline.
        std::filesystem::create_directories(dir / "von");
        std::string text =
            "[Allgemein]\nAnzahl=" + std::to_string(targets.size()) + "\nVersion=2\n";
        for (size_t i = 0; i < targets.size(); ++i) {
            std::filesystem::create_directories(dir / targets[i]);
            text += "[Vorgang " + std::to_string(i + 1) + "]\nHerkunft=" + dir / "von" +
                    "\nZiel=" + dir / targets[i] + "\nArt=2\n" + keys;
        }
        // Replaced as the editor and the write-back replace it: a new file renamed over it.
        test::writeFile(dir / (name + ".neu"), text);
        std::filesystem::rename(dir / (name + ".neu"), dir / name);
        return dir / name;
    }
    TandrelCore& core() { return program.core(); }
    const TVorgangsliste& file() { return core().jobFiles().front(); }
    bool logged(const std::string& text) const {
        for (const std::string& line : test::logTexts(dir / "Main.log"))
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // Long enough for a change to be seen, settle and be read.
    static void settle() { QTest::qWait(JobFileWatcher::kSettleMs * 3); }

    // The order of the members matters: program is built last from references to the clock and the
    // doubles and destroyed first, while the folder is removed after everything that uses it.
    TempDir dir;
    test::FakeClock clock{encodeDateTime(2026, 12, 14, 9, 0, 0)};
    test::ScriptedDialogs dialogs;
    test::RecordingDisplay otherWindows;
    test::RecordingSession session;
    DesktopProgram program{
        clock, {dialogs, otherWindows, otherWindows, nullptr, session}, kDebugBuildTag};
};

}  // namespace

class JobFileWatcherTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after the application object exists, because Qt sets the locale from the environment on
    // Unix when that object is built.
    void initTestCase() { std::setlocale(LC_ALL, "C"); }

    void theEditorsHandOverBecomesAStartFileAPlainOpenDoesNot() {
        Desktop d;
        const QString folder = QString::fromStdString(d.dir.path());
        SingleInstance instance;
        QVERIFY(instance.acquire(folder));
        d.program.listenTo(instance);
        const std::string made = d.job("neu.kvd", {"nach"});
        const std::string opened = d.job("offen.kvd", {"nach2"});

        QVERIFY(sendToRunningProgram(folder, QByteArray::fromStdString("oeffnen " + opened)));
        // Messages arrive through the event loop, so the first is awaited before the second is
        // sent; otherwise the two counts could not be told apart.
        QTRY_COMPARE(d.core().jobFiles().size(), size_t{1});
        QVERIFY(
            sendToRunningProgram(folder, QByteArray::fromStdString("uebernehmen-sync " + made)));
        QTRY_COMPARE(d.core().jobFiles().size(), size_t{2});
        QCOMPARE(d.program.window().panels[0]->text(),
                 QStringLiteral("neu.kvd wird beim nächsten Start wieder geladen"));
        const IniFile settings(settingsPath(d.dir.path()));
        // Compared as a whole list: the file that was only opened must be missing from it.
        QCOMPARE(readStartFiles(settings), std::vector<std::string>{made});
        QVERIFY(d.logged("(4)Haupt:  Startvorgabe ergänzt: " + made));
    }

    void aChangedJobFileIsReadAgainEachTimeAndAWriteBackQuietly() {
        Desktop d;
        const std::string path = d.job("job.kvd", {"nach"});
        d.core().openJobFile(path);
        const TVergleichThread* pair = &d.file().Paare.front();
        QVERIFY(!pair->AStart);

        d.job("job.kvd", {"nach"}, "Booten=1\n");
        QTRY_VERIFY(pair->AStart);
        d.job("job.kvd", {"nach", "nach2"}, "Booten=1\n");  // the watch follows the new file
        QTRY_COMPARE(d.file().Paare.size(), size_t{2});
        // The same address after the list grew from one pair to two: a reload must not rebuild or
        // move pairs that stay, since running code and this test hold pointers to them.
        QCOMPARE(&d.file().Paare.front(), pair);
        QCOMPARE(d.program.window().panels[1]->text(), QStringLiteral("Neu geladen"));

        // Emptied first, so that a second "Neu geladen" would be noticed.
        d.program.window().panels[1]->clear();
        IniFile(path).apply({{"Vorgang 1", "AufrufT", "46000"}, {"Vorgang 1", "Zaehler", "4"}});
        Desktop::settle();
        QCOMPARE(d.program.window().panels[1]->text(), QString());
        QCOMPARE(&d.file().Paare.front(), pair);
    }

    void aRunningPairTakesTheChangeAfterItsRun() {
        Desktop d;
        const std::string path = d.job("job.kvd", {"nach"});
        d.core().openJobFile(path);
        TVergleichThread& pair = const_cast<TVergleichThread&>(d.file().Paare.front());
        // Taken before the run is queued, so the run finds its pair held and stays unfinished
        // while the file changes.
        test::PairHold hold(d.dir.path(), path, pair.VonDir, pair.NachDir, pair.Art);
        QVERIFY(hold.held());
        d.core().Auftraganhaengen(&pair, true);
        QVERIFY(pair.Handle);

        d.job("job.kvd", {"nach"}, "Booten=1\n");
        Desktop::settle();
        QVERIFY(!pair.AStart);
        // The change has been seen but only noted; the pair keeps its old keys as long as its run
        // lasts.
        QVERIFY(d.file().NeuLaden);
        hold.release();
        QTRY_VERIFY_WITH_TIMEOUT(pair.AStart, 20000);
        // AStart has just turned true, and the handle is already empty: the reload came after the
        // end of the run.
        QVERIFY(!pair.Handle);
    }

    void nothingIsReadWhileAModalDialogIsOpen() {
        Desktop d;
        const std::string path = d.job("job.kvd", {"nach"});
        d.core().openJobFile(path);
        const TVergleichThread& pair = d.file().Paare.front();
        QDialog dialog(&d.program.window());
        dialog.setModal(true);
        dialog.show();
        QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
        // Changed only once the dialog is known to be the active modal widget, or the reload could
        // slip in before it.
        d.job("job.kvd", {"nach"}, "Booten=1\n");
        Desktop::settle();
        QVERIFY(!pair.AStart);
        dialog.close();
        // No further write happens here, so the change made during the dialog must have been kept
        // for later.
        QTRY_VERIFY(pair.AStart);
    }
};

}  // namespace tandrel

QTEST_MAIN(tandrel::JobFileWatcherTest)
#include "jobfilewatcher_test.moc"
