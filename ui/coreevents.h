#pragma once

#include <QObject>

#include "jobs/coreobserver.h"

namespace tandrel {

// The core's changes as Qt signals, so that every window that shows core state connects to
// what it draws. Emitted on the GUI thread, where the core lives.
class CoreEvents : public QObject, public CoreObserver {
    Q_OBJECT

public:
    using QObject::QObject;

    void jobFilesChanged() override { emit jobFilesChangedSignal(); }
    void shownJobFileChanged() override { emit shownJobFileChangedSignal(); }
    void pairChanged(const TVergleichThread& pair) override { emit pairChangedSignal(&pair); }
    void queueChanged() override { emit queueChangedSignal(); }
    void settingsChanged() override { emit settingsChangedSignal(); }
    void runEnded(const TVergleichThread& pair, RunOutcome outcome) override {
        emit runEndedSignal(&pair, outcome);
    }

signals:
    void jobFilesChangedSignal();
    void shownJobFileChangedSignal();
    void pairChangedSignal(const tandrel::TVergleichThread* pair);
    void queueChangedSignal();
    void settingsChangedSignal();
    void runEndedSignal(const tandrel::TVergleichThread* pair, tandrel::RunOutcome outcome);
};

}  // namespace tandrel
