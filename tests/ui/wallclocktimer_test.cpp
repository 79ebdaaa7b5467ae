#include "ui/wallclocktimer.h"

#include <QElapsedTimer>
#include <QTest>

namespace tandrel {

// The timer of the time points ticks at its interval on the wall clock, and never once it is
// stopped. A set clock or a machine asleep cannot be made here without touching the real
// clock; the core looks at the wall clock at every tick.
class WallClockTimerTest : public QObject {
    Q_OBJECT

private slots:
    void ticksAtItsIntervalUntilStopped() {
        int ticks = 0;
        WallClockTimer timer([&] { ++ticks; });
        timer.setInterval(40);
        QCOMPARE(timer.interval(), int64_t{40});
        QVERIFY(!timer.enabled());
        QElapsedTimer since;
        since.start();
        timer.start();
        QVERIFY(timer.enabled());
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 5000);
        QVERIFY(since.elapsed() >= 75);  // not before its time
        timer.stop();
        QVERIFY(!timer.enabled());
        const int stopped = ticks;
        QTest::qWait(150);
        QCOMPARE(ticks, stopped);
    }

    // A new interval while it runs starts it anew, as the core re-arms it after each tick.
    void aNewIntervalRestartsIt() {
        int ticks = 0;
        WallClockTimer timer([&] { ++ticks; });
        timer.setInterval(60000);
        timer.start();
        timer.setInterval(30);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 1, 5000);
        timer.stop();
    }
};

}  // namespace tandrel

QTEST_MAIN(tandrel::WallClockTimerTest)
#include "wallclocktimer_test.moc"
