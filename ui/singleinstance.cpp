/*
 * Lets one program per folder run and passes later starts' requests to it. acquire takes the file
 * lock first and only then opens the socket; received lines go through handleLine, which turns
 * known commands into signals. sendToRunningProgram is the other end and writes one line to that
 * socket.
 */
#include "ui/singleinstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QLocalSocket>

namespace tandrel {

namespace {

// A line longer than any path is not a message of ours.
constexpr qint64 kMaxLine = 64 * 1024;
constexpr int kTimeoutMs = 2000;

QString lockPath(const QString& folder) {
    return folder + "tandrel.lock";
}

QString socketPath(const QString& folder) {
    return folder + "tandrel.sock";
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() {
    server_.close();
    // Closing the descriptor releases the lock; the file itself stays in the folder.
    if (lockFd_ >= 0) ::close(lockFd_);
}

bool SingleInstance::acquire(const QString& folder) {
    const QByteArray path = lockPath(folder).toLocal8Bit();
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor and holding the
    // lock after this one ends. O_NOFOLLOW makes the open fail on a symbolic link.
    lockFd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) return true;  // an unwritable folder must not keep the program from starting
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd_);
        // Back to -1, so the destructor does not close the descriptor a second time.
        lockFd_ = -1;
        return false;
    }
    // We hold the lock, so a socket left there belongs to a program that is gone.
    QLocalServer::removeServer(socketPath(folder));
    // Must be set before listen to take effect; it limits the socket to the same user.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(socketPath(folder));
    return true;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) handleLine(socket->readLine(kMaxLine).trimmed());
            // What is left here has no line end yet. Up to 64 KiB it waits for the rest; beyond
            // that the connection is dropped.
            if (socket->bytesAvailable() > kMaxLine) socket->abort();
        });
    }
}

void SingleInstance::handleLine(const QByteArray& line) {
    const QString text = QString::fromUtf8(line);
    if (text == "zeigen") {
        emit showRequested();
        return;
    }
    // Only the first blank separates, so paths may contain blanks: "oeffnen /a/b c.kvd" gives
    // "oeffnen" and "/a/b c.kvd".
    const int blank = text.indexOf(' ');
    if (blank < 0) return;
    const QString command = text.left(blank);
    const QString path = text.mid(blank + 1);
    // A relative path would be resolved against this program's working folder, not the sender's.
    if (!QDir::isAbsolutePath(path)) return;
    if (command == "oeffnen") emit openRequested(path);
    if (command == "oeffnen-sync") emit openSyncRequested(path);
    if (command == "uebernehmen") emit adoptRequested(path, false);
    if (command == "uebernehmen-sync") emit adoptRequested(path, true);
}

// Blocks for up to two seconds each for connecting and writing. True means the line was sent, not
// that it was understood.
bool sendToRunningProgram(const QString& folder, const QByteArray& line) {
    QLocalSocket socket;
    socket.connectToServer(socketPath(folder));
    if (!socket.waitForConnected(kTimeoutMs)) return false;
    const QByteArray message = line + "\n";
    if (socket.write(message) != message.size()) return false;
    // A small line may have left already, with nothing left to wait for.
    const bool sent = socket.waitForBytesWritten(kTimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    return sent;
}

}  // namespace tandrel
