#pragma once

#include <QString>

#include "editor/handover.h"

namespace tandrel {

// The running tandrel of a program folder, reached through its local socket.
class LocalSocketProgram : public RunningProgram {
public:
    explicit LocalSocketProgram(QString socketPath) : socketPath_(std::move(socketPath)) {}
    bool send(const std::string& line) override;

private:
    QString socketPath_;
};

}  // namespace tandrel
