/*
 * Turns a job file's path into one command line for the running program, keeping a refused path
 * apart from a failed send.
 */
#include "editor/handover.h"

namespace tandrel {

HandOver handOverJobFile(RunningProgram& program, const std::string& absolutePath,
                         bool sofortSync) {
    if (absolutePath.find_first_of("\r\n") != std::string::npos) return HandOver::Unzulaessig;
    const std::string line = (sofortSync ? "uebernehmen-sync " : "uebernehmen ") + absolutePath;
    return program.send(line) ? HandOver::Uebergeben : HandOver::KeinProgramm;
}

}  // namespace tandrel
