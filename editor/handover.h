#pragma once

#include <string>

namespace tandrel {

// The channel to a running tandrel in the same program folder.
class RunningProgram {
public:
    virtual ~RunningProgram() = default;
    // Sends one message line; false when no program listens or it could not be sent.
    virtual bool send(const std::string& line) = 0;
};

// What became of a hand-over, for the editor's status line.
enum class HandOver { Uebergeben, KeinProgramm, Unzulaessig };

// Hands a newly saved job file to the running program: "uebernehmen <path>" loads it as the
// open command does and keeps it as a start file, "uebernehmen-sync <path>" also queues its
// pairs at once. A path with a line
// break would end the message early and is not sent.
HandOver handOverJobFile(RunningProgram& program, const std::string& absolutePath, bool sofortSync);

}  // namespace tandrel
