#include "ui/jobfilewatcher.h"

#include <QApplication>
#include <QFileInfo>
#include <utility>

#include "jobs/tandrelcore.h"
#include "ui/coreevents.h"

namespace tandrel {
namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

JobFileWatcher::JobFileWatcher(TandrelCore& core, CoreEvents& events, QObject* parent)
    : QObject(parent), core_(core) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &JobFileWatcher::readPending);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &JobFileWatcher::fileChanged);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &JobFileWatcher::folderChanged);
    connect(&events, &CoreEvents::jobFilesChangedSignal, this, &JobFileWatcher::followJobFiles);
    connect(&events, &CoreEvents::pairChangedSignal, this, &JobFileWatcher::pairChanged);
    followJobFiles();
}

// The loaded files and their folders: a file replaced by a rename is a new file, which
// only its folder's change tells of.
void JobFileWatcher::followJobFiles() {
    QSet<QString> wanted;
    for (const TVorgangsliste& file : core_.jobFiles()) {
        const QString path = text(file.Datei);
        wanted << path << QFileInfo(path).absolutePath();
    }
    const QStringList watched = watcher_.files() + watcher_.directories();
    for (const QString& path : watched)
        if (!wanted.contains(path)) watcher_.removePath(path);
    for (const QString& path : wanted)
        if (!watched.contains(path) && QFileInfo::exists(path)) watcher_.addPath(path);
}

void JobFileWatcher::fileChanged(const QString& path) {
    pending_ << path;
    settle_.start();
}

// A loaded file that is not watched any more was replaced or came back.
void JobFileWatcher::folderChanged(const QString& folder) {
    const QStringList watched = watcher_.files();
    for (const TVorgangsliste& file : core_.jobFiles()) {
        const QString path = text(file.Datei);
        if (QFileInfo(path).absolutePath() != folder || watched.contains(path)) continue;
        if (!QFileInfo::exists(path)) continue;
        pending_ << path;
        settle_.start();
    }
}

void JobFileWatcher::pairChanged(const TVergleichThread* pair) {
    if (pair->Handle || !pair->Vorgang || !pair->Vorgang->NeuLaden) return;
    pending_ << text(pair->Vorgang->Datei);
    settle_.start();
}

void JobFileWatcher::readPending() {
    if (QApplication::activeModalWidget()) {
        settle_.start();
        return;
    }
    const QSet<QString> paths = std::exchange(pending_, {});
    for (const QString& path : paths) {
        // Watched anew: after a replace the old watch follows the file that is gone.
        watcher_.removePath(path);
        if (QFileInfo::exists(path)) watcher_.addPath(path);
        core_.reloadJobFile(path.toStdString());
    }
}

}  // namespace tandrel
