/*
 * Checks the way of a job file from the command line into the program. First the arguments are
 * parsed into a boot flag, a job file or an error. Then a program is started with one file and
 * receives a second through SingleInstance, as if it had been started again.
 */
#include <unistd.h>

#include <QTest>
#include <clocale>
#include <filesystem>

#include "tests/fakes/corefixture.h"
#include "tests/fakes/fakeclock.h"
#include "tests/fakes/scripteddialogs.h"
#include "tests/fakes/tempdir.h"
#include "ui/desktoparguments.h"
#include "ui/desktopprogram.h"
#include "ui/singleinstance.h"

namespace tandrel {

using test::TempDir;

class DesktopArgumentsTest : public QObject {
    Q_OBJECT

private slots:
    // The application object exists by now and has taken the locale from the environment, so it is
    // set back to C before the first test.
    void initTestCase() { std::setlocale(LC_ALL, "C"); }

    void bootAJobFileOrNothing() {
        TempDir dir;
        test::writeFile(dir / "job.kvd", "[Allgemein]\n");
        // Relative arguments are resolved against the current folder, so the temporary one takes
        // its place until the cases are done.
        const std::string cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        struct Case {
            std::vector<std::string> arguments;
            bool boot;
            std::string jobFile;
            std::string error;
        };
        // Boot is recognised in this spelling alone; boot is taken for a file name and not found.
        // A folder is no job file, and a relative path comes back absolute and without its ./x/..
        // part.
        const Case cases[] = {
            {{}, false, "", ""},
            {{"Boot"}, true, "", ""},
            {{"job.kvd"}, false, dir / "job.kvd", ""},
            {{"./x/../job.kvd"}, false, dir / "job.kvd", ""},
            {{dir / "job.kvd"}, false, dir / "job.kvd", ""},
            {{"boot"}, false, "", "tandrel-desktop: Vorgangsdatei nicht gefunden: boot"},
            {{dir.path()},
             false,
             "",
             "tandrel-desktop: Vorgangsdatei nicht gefunden: " + dir.path()},
            {{"Boot", "job.kvd"},
             false,
             "",
             "tandrel-desktop: nur ohne Argument, mit Boot oder mit einer Vorgangsdatei"},
        };
        // The system follows ./x/../job.kvd through x, so x has to exist for the path to be found.
        std::filesystem::create_directory(dir / "x");
        for (const Case& c : cases) {
            const DesktopArguments parsed = parseDesktopArguments(c.arguments);
            QCOMPARE(parsed.boot, c.boot);
            QCOMPARE(parsed.jobFile, c.jobFile);
            QCOMPARE(parsed.error, c.error);
        }
        std::filesystem::current_path(cwd);
    }

    // A start with a job file loads it; a second start with one hands it to the first and
    // shows its window.
    void theJobFileReachesTheProgram() {
        TempDir dir;
        test::writeFile(dir / "Main.sda", "[Allgemein]\nLLev=4\n");
        const std::string job =
            "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nHerkunft=/a\n"
            "Ziel=/b\nArt=2\n";
        test::writeFile(dir / "eins.kvd", job);
        test::writeFile(dir / "zwei.kvd", job);
        test::FakeClock clock;
        test::ScriptedDialogs dialogs;
        test::RecordingDisplay otherWindows;
        test::RecordingSession session;
        DesktopProgram program{
            clock, {dialogs, otherWindows, otherWindows, nullptr, session}, kDebugBuildTag};
        // Answers for the desktop, so the test does not depend on a real tray.
        program.window().trayAvailable = [] { return true; };
        program.start(false, dir / "eins.kvd");
        QCOMPARE(program.core().jobFiles().size(), size_t{1});
        QCOMPARE(program.core().jobFiles().front().Datei, dir / "eins.kvd");

        const QString folder = QString::fromStdString(dir.path());
        SingleInstance instance;
        QVERIFY(instance.acquire(folder));
        program.listenTo(instance);
        // Hidden first, so that a visible window at the end can come from the request.
        program.window().hide();
        for (const std::string& line : runningProgramRequests(dir / "zwei.kvd"))
            QVERIFY(sendToRunningProgram(folder, QByteArray::fromStdString(line)));
        // The request arrives through the event loop, which QTRY_COMPARE keeps running while it
        // waits.
        QTRY_COMPARE(program.core().jobFiles().size(), size_t{2});
        QCOMPARE(program.core().jobFiles().back().Datei, dir / "zwei.kvd");
        QTRY_VERIFY(program.window().isVisible());
        QCOMPARE(runningProgramRequests(""), std::vector<std::string>{"zeigen"});
    }
};

}  // namespace tandrel

QTEST_MAIN(tandrel::DesktopArgumentsTest)
#include "desktoparguments_test.moc"
