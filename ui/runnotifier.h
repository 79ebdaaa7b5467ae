#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "jobs/coreobserver.h"

class QWidget;

namespace tandrel {

// Shows a message on the desktop; clicked is called when the user clicks one of them.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    virtual void notify(const QString& summary, const QString& body) = 0;
    std::function<void()> clicked;
};

// Tells a user who does not look at the main window that a run needs a look: it ended with
// failures, left double changes open or was cancelled (a guard refused it). A click on the
// message opens the status window.
class RunNotifier : public QObject {
public:
    // enabled: the setting; window: the main window, whose being in sight makes the message
    // needless.
    RunNotifier(const QWidget& window, std::function<bool()> enabled, DesktopNotifier& notifier,
                std::function<void()> showStatus);

    void runEnded(const TVergleichThread* pair, RunOutcome outcome);

private:
    bool windowInSight() const;

    const QWidget& window_;
    std::function<bool()> enabled_;
    DesktopNotifier& notifier_;
};

}  // namespace tandrel
