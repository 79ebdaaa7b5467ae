/*
 * Feeds keptOnScreen one window rectangle and one available area per table row and compares the
 * whole result, position and size, so a new rule needs only a new row.
 */
#include <QtTest>

#include "ui/onscreen.h"

namespace tandrel {

class OnScreenTest : public QObject {
    Q_OBJECT

private slots:
    void windowsAreKeptWithinTheAvailableArea() {
        const QRect screen(0, 0, 1280, 800);
        const QRect right(1920, 0, 1024, 768);  // a second monitor
        const struct {
            const char* name;
            QRect window;
            QRect available;
            // A window that crosses an edge ends flush with it: 1280 - 400 gives x 880, and 768 -
            // 300 gives y 468 on the second monitor. An empty area changes nothing.
            QRect kept;
        } cases[] = {
            {"inside stays", {100, 100, 400, 300}, screen, {100, 100, 400, 300}},
            {"over the right edge", {1100, 100, 400, 300}, screen, {880, 100, 400, 300}},
            {"above and left", {-50, -20, 400, 300}, screen, {0, 0, 400, 300}},
            {"larger than the screen", {10, 10, 1600, 900}, screen, {0, 0, 1280, 800}},
            {"saved while parked", {120, 10000, 427, 300}, screen, {120, 500, 427, 300}},
            {"on a second monitor", {2000, 700, 400, 300}, right, {2000, 468, 400, 300}},
            {"no screen known", {5, 5, 10, 10}, {}, {5, 5, 10, 10}},
        };
        for (const auto& c : cases) QVERIFY2(keptOnScreen(c.window, c.available) == c.kept, c.name);
    }
};

}  // namespace tandrel

QTEST_MAIN(tandrel::OnScreenTest)
#include "onscreen_test.moc"
