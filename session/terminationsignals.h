#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace tandrel {

// SIGTERM, SIGHUP and SIGINT end the program the way its own end does: systemd sends
// SIGTERM when it tears the session down after a shutdown it did not ask the program about.
// One instance per process.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void(int signal)> received);
    ~TerminationSignals() override;

private:
    void readSignal();

    std::function<void(int)> received_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tandrel
