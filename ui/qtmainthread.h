#pragma once

#include <QObject>

#include "support/mainthread.h"

namespace tandrel {

// The GUI thread as the core's main thread: calls are queued into its event loop.
class QtMainThread : public MainThread {
public:
    QtMainThread();
    ~QtMainThread() override;

    void post(std::function<void()> call) override;

private:
    QObject* receiver_;  // lives on the GUI thread; queued calls run in its context
};

}  // namespace tandrel
