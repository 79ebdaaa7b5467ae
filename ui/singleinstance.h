#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace tandrel {

// One desktop program per program folder: the first start holds the lock file
// "tandrel.lock" and listens on "tandrel.sock"; later starts send it one line and exit.
// Lines: "zeigen", "oeffnen <absolute path>", "oeffnen-sync <absolute path>", and from the
// editor "uebernehmen <absolute path>", "uebernehmen-sync <absolute path>" for a job file it
// made, which the program keeps as a start file.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // folder ends with "/". False when another program holds the lock.
    bool acquire(const QString& folder);
    // Handles one received line; lines it does not know are dropped.
    void handleLine(const QByteArray& line);

signals:
    void showRequested();
    void openRequested(const QString& path);
    void openSyncRequested(const QString& path);
    void adoptRequested(const QString& path, bool sync);

private:
    void acceptConnections();

    int lockFd_ = -1;
    QLocalServer server_;
};

// Sends one line to the program that holds the folder's lock; false when none listens.
bool sendToRunningProgram(const QString& folder, const QByteArray& line);

}  // namespace tandrel
