#pragma once

#include <QTimer>
#include <functional>

#include "support/timer.h"

namespace tandrel {

// A core timer on the GUI thread; each tick calls the handler it was given.
class QtTimer : public Timer {
public:
    explicit QtTimer(std::function<void()> tick = {});

    void setTick(std::function<void()> tick);
    void setInterval(int64_t milliseconds) override;
    int64_t interval() const override;
    void start() override;
    void stop() override;
    bool enabled() const override;

private:
    QTimer timer_;
    std::function<void()> tick_;
};

}  // namespace tandrel
