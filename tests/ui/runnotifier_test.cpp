/*
 * Runs RunNotifier against a real widget and a notifier that only records, once per combination of
 * run outcome, window state and setting. Where a message is expected, its exact text is compared
 * and a click on it is played back to see that the status window is asked for.
 */
#include <QtTest>

#include "jobs/model.h"
#include "ui/runnotifier.h"

namespace tandrel {

class RecordingNotifier : public DesktopNotifier {
public:
    void notify(const QString& summary, const QString& body) override {
        shown << summary + " | " + body;
    }
    QStringList shown;
};

class RunNotifierTest : public QObject {
    Q_OBJECT

private slots:
    // Only what needs a look, only while the window is out of sight, only when wanted.
    void aRunThatNeedsALookIsToldWhileTheWindowIsOutOfSight() {
        enum class Window { Hidden, Minimised, Shown };
        // The three silent rows each change one condition of the first row, so a failure points to
        // that condition.
        const struct {
            RunOutcome outcome;
            Window window;
            bool enabled;
            QString summary;  // empty: no message
        } cases[] = {
            {RunOutcome::WithFailures, Window::Hidden, true,
             "Tandrel: Vergleich mit Fehlern beendet"},
            {RunOutcome::Cancelled, Window::Minimised, true, "Tandrel: Vergleich abgebrochen"},
            {RunOutcome::WithFailures, Window::Shown, true, ""},
            {RunOutcome::Complete, Window::Hidden, true, ""},
            {RunOutcome::WithFailures, Window::Hidden, false, ""},
        };
        TVergleichThread pair;
        pair.VonDir = "/von";
        pair.NachDir = "/nach";
        for (const auto& c : cases) {
            QWidget window;
            if (c.window == Window::Shown) window.show();
            // A minimised widget still counts as visible in Qt, so isVisible() alone would not
            // tell this case from Shown.
            if (c.window == Window::Minimised) window.showMinimized();
            RecordingNotifier notifier;
            int statusShown = 0;
            RunNotifier runs(
                window, [&] { return c.enabled; }, notifier, [&] { ++statusShown; });
            runs.runEnded(&pair, c.outcome);
            if (c.summary.isEmpty()) {
                QVERIFY(notifier.shown.isEmpty());
                continue;
            }
            QCOMPARE(
                notifier.shown,
                QStringList{c.summary + " | /von - /nach\nEin Klick zeigt das Statusfenster."});
            // Stands in for the user's click, which has to reach the last callback given to runs
            // exactly once.
            notifier.clicked();
            QCOMPARE(statusShown, 1);
        }
    }
};

}  // namespace tandrel

QTEST_MAIN(tandrel::RunNotifierTest)
#include "runnotifier_test.moc"
