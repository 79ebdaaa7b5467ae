/*
 * Decides at the end of a run whether a desktop message is due and words it by outcome. The
 * constructor takes over the notifier's clicked handler, replacing one set before.
 */
#include "ui/runnotifier.h"

#include <QWidget>

#include "jobs/model.h"

namespace tandrel {

RunNotifier::RunNotifier(const QWidget& window, std::function<bool()> enabled,
                         DesktopNotifier& notifier, std::function<void()> showStatus)
    : window_(window), enabled_(std::move(enabled)), notifier_(notifier) {
    notifier_.clicked = std::move(showStatus);
}

// A window merely covered by others still counts as in sight.
bool RunNotifier::windowInSight() const {
    return window_.isVisible() && !window_.isMinimized();
}

void RunNotifier::runEnded(const TVergleichThread* pair, RunOutcome outcome) {
    if (outcome == RunOutcome::Complete || !pair || windowInSight()) return;
    // Without an enabled function messages are on; otherwise it is asked at each run's end, so a
    // changed setting applies at once.
    if (enabled_ && !enabled_()) return;
    const QString summary = outcome == RunOutcome::Cancelled
                                ? QStringLiteral("Tandrel: Vergleich abgebrochen")
                                : QStringLiteral("Tandrel: Vergleich mit Fehlern beendet");
    notifier_.notify(summary, QString::fromStdString(pair->VonDir + " - " + pair->NachDir) +
                                  QStringLiteral("\nEin Klick zeigt das Statusfenster."));
}

}  // namespace tandrel
