// The GUI thread while four runs go and the status window shows the log: it never waits for
// the runs. Opening the status window while the ends of four runs waited to be delivered once
// froze the program for seconds, as drawing the table waited for a lock the command held.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/fakes/corefixture.h"
#include "tests/fakes/fakeclock.h"
#include "tests/fakes/scripteddialogs.h"
#include "tests/fakes/tempdir.h"
#include "ui/desktopprogram.h"
#include "ui/statusfenster.h"

namespace tandrel {

namespace {

using Steady = std::chrono::steady_clock;

// Counts the runs whose bodies have ended; they close their window last.
class CountingProgress : public ProgressDisplay {
public:
    void showProgress(std::shared_ptr<TKopie>) override {}
    void closeProgress(const TKopie*) override { ++closed; }
    std::atomic<int> closed{0};
};

// How long this thread was neither running nor waiting for a processor: asleep, on a lock or
// on the disk. -1 where the kernel does not tell.
class BlockedTime {
public:
    BlockedTime() : start_(Steady::now()), scheduled_(scheduledNs()) {}
    double milliseconds() const {
        if (scheduled_ < 0) return -1;
        const double wall =
            std::chrono::duration<double, std::nano>(Steady::now() - start_).count();
        return (wall - static_cast<double>(scheduledNs() - scheduled_)) / 1e6;
    }

private:
    // Time run plus time waited for a processor, in nanoseconds.
    static long long scheduledNs() {
        std::ifstream stat("/proc/thread-self/schedstat");
        long long run = 0, waited = 0;
        if (!(stat >> run >> waited)) return -1;
        return run + waited;
    }
    Steady::time_point start_;
    long long scheduled_;
};

void writeTree(const std::string& folder, int files) {
    std::filesystem::create_directories(folder + "/unter");
    for (int i = 0; i < files; ++i)
        std::ofstream(folder + (i % 2 ? "/unter/d" : "/d") + std::to_string(i)) << "Inhalt " << i;
}

// Ticks a 5 ms timer until done() or 60 s; the longest gap between two ticks.
template <typename Done>
qint64 longestGap(Done done) {
    QElapsedTimer sinceTick, all;
    qint64 longest = 0;
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.restart());
        if (done() || all.elapsed() > 60000) loop.quit();
    });
    ticker.start(5);
    sinceTick.start();
    all.start();
    loop.exec();
    return longest;
}

}  // namespace

class FreezeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { std::setlocale(LC_ALL, "C"); }

    void theGuiThreadNeverWaitsForTheRuns() {
        test::TempDir dir;
        test::writeFile(dir / "Main.sda", "[Allgemein]\nLLev=9\n[Data]\nAnzSync=3\n");
        std::string job = "[Allgemein]\nAnzahl=4\nVersion=2\n";
        for (int i = 1; i <= 4; ++i) {
            const std::string n = std::to_string(i);
            writeTree(dir / ("von" + n), 300);
            std::filesystem::create_directories(dir / ("nach" + n));
            job += "[Vorgang " + n + "]\nHerkunft=" + dir / ("von" + n) +
                   "\nZiel=" + dir / ("nach" + n) + "\nUnterverzeichnisse=1\nArt=2\n";
        }
        test::writeFile(dir / "vier.kvd", job);

        test::FakeClock clock;
        test::ScriptedDialogs dialogs;
        test::RecordingDisplay otherWindows;
        test::RecordingSession session;
        CountingProgress progress;
        DesktopProgram program{
            clock, {dialogs, otherWindows, otherWindows, &progress, session}, kDebugBuildTag};
        TStatusfenster status(program.core().queue(), dir.path(), clock, dialogs);
        QObject::connect(&program.events(), &CoreEvents::queueChangedSignal, &status,
                         &TStatusfenster::queueChanged);
        program.window().showStatusWindow = [&status] { status.show(); };
        status.findChild<QTabWidget*>("Seiten")->setCurrentIndex(1);
        program.start(false);
        while (program.core().inStartPhase()) program.core().Timer1Timer();
        program.core().openJobFile(dir / "vier.kvd");

        // Four runs go; their ends wait to be delivered when the status window is opened.
        program.core().SyncNowAllClick();
        QCOMPARE(program.core().runningCount(), 4);
        const auto deadline = Steady::now() + std::chrono::seconds(60);
        while (progress.closed < 4 && Steady::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QCOMPARE(progress.closed.load(), 4);
        const BlockedTime opening;
        QElapsedTimer took;
        took.start();
        program.window().Status4Click();
        const double blocked = opening.milliseconds();
        qInfo("status window opened in %lld ms, %.1f ms of it blocked", took.elapsed(), blocked);
        QVERIFY(status.isVisible());
        if (blocked >= 0) QVERIFY2(blocked < 50, qPrintable(QString::number(blocked)));
        QVERIFY(took.elapsed() < 1000);
        const qint64 ending = longestGap([&] { return program.core().runningCount() == 0; });
        QCOMPARE(program.core().runningCount(), 0);
        // Bounded in seconds: each end writes its job file on the GUI thread, and a busy disk
        // may take its time. The gaps themselves are measured by the GUI bench.
        QVERIFY2(ending < 2000, qPrintable(QString::number(ending)));

        // Again with the log refreshed while the runs write to it.
        status.findChild<QCheckBox*>("Auto")->click();
        for (int i = 1; i <= 4; ++i) writeTree(dir / ("von" + std::to_string(i)) + "/neu", 150);
        clock.advanceSeconds(3600);
        program.core().SyncNowAllClick();
        const qint64 running = longestGap([&] { return program.core().runningCount() == 0; });
        qInfo("longest gap of the GUI thread: %lld ms while runs ended, %lld ms while they ran",
              ending, running);
        QCOMPARE(program.core().runningCount(), 0);
        QVERIFY2(running < 2000, qPrintable(QString::number(running)));
        QVERIFY(std::filesystem::exists(dir / "nach4/unter/neu/d1") ||
                std::filesystem::exists(dir / "nach4/neu/unter/d1"));
    }
};

}  // namespace tandrel

QTEST_MAIN(tandrel::FreezeTest)
#include "freeze_test.moc"
