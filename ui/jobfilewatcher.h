#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

namespace tandrel {

class CoreEvents;
class TandrelCore;
struct TVergleichThread;

// Reads a loaded job file again when it changed on disk: the editor saved it, or a run
// wrote its record back (which changes nothing loaded). A file that a pair's run kept back
// is read again when the run ended. While a modal dialog is open the core takes no such
// change: the reading waits until it is closed.
class JobFileWatcher : public QObject {
    Q_OBJECT

public:
    // How long a change settles before the file is read: a save writes, then renames.
    static constexpr int kSettleMs = 300;

    JobFileWatcher(TandrelCore& core, CoreEvents& events, QObject* parent = nullptr);

    QStringList watchedFiles() const { return watcher_.files(); }

private:
    void followJobFiles();
    void fileChanged(const QString& path);
    void folderChanged(const QString& folder);
    void pairChanged(const TVergleichThread* pair);
    void readPending();

    TandrelCore& core_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QSet<QString> pending_;
};

}  // namespace tandrel
