#include "editor/localsocketprogram.h"

#include <QLocalSocket>

namespace tandrel {
namespace {

constexpr int kWaitMs = 1000;

}  // namespace

bool LocalSocketProgram::send(const std::string& line) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(kWaitMs)) return false;
    const QByteArray message = QByteArray::fromStdString(line) + '\n';
    if (socket.write(message) != message.size()) return false;
    const bool written = socket.waitForBytesWritten(kWaitMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    return written;
}

}  // namespace tandrel
