#pragma once

#include <QString>

#include "editor/handover.h"

namespace tandrel {

// The running tandrel of a program folder, reached through its single-instance channel.
class LocalSocketProgram : public RunningProgram {
public:
    // folder ends with "/".
    explicit LocalSocketProgram(QString folder) : folder_(std::move(folder)) {}
    bool send(const std::string& line) override;

private:
    QString folder_;
};

}  // namespace tandrel
