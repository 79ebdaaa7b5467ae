/*
 * Passes a line, its bytes unchanged, to the program running for its folder.
 */
#include "editor/localsocketprogram.h"

#include "ui/singleinstance.h"

namespace tandrel {

bool LocalSocketProgram::send(const std::string& line) {
    return sendToRunningProgram(folder_, QByteArray::fromStdString(line));
}

}  // namespace tandrel
