#include <QDeadlineTimer>
#include <QTest>
#include <functional>

#include "tests/session/xsmpstandin.h"

namespace tandrel::test {

namespace {
constexpr int kPatienceMs = 20000;

bool waitUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(kPatienceMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(10);
    }
    return true;
}
}  // namespace

StandInManager::StandInManager() {
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { readLines(); });
    // libICE reports the listeners it could not make (no TCP for a named port) on stderr.
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

StandInManager::~StandInManager() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

bool StandInManager::start() {
    process_.start(TANDREL_XSMP_STANDIN, {});
    if (!process_.waitForStarted(kPatienceMs)) return false;
    // Also stops when the child exits early, instead of waiting out the full time.
    if (!waitUntil([this] { return !address_.empty() || process_.state() != QProcess::Running; }))
        return false;
    return !address_.empty();
}

void StandInManager::send(const QString& command) {
    process_.write((command + '\n').toUtf8());
    process_.waitForBytesWritten(kPatienceMs);
}

bool StandInManager::sync() {
    // Counted beforehand, so the "sync" line of an earlier call cannot satisfy this one.
    const int before = count("sync");
    send("sync");
    return waitUntil([&] { return count("sync") > before; });
}

void StandInManager::readLines() {
    pending_ += QString::fromUtf8(process_.readAllStandardOutput());
    // Only whole lines are taken; a partial one waits in pending_.
    for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
        const QString line = pending_.left(end);
        pending_.remove(0, end + 1);
        if (line.startsWith("address ")) address_ = line.mid(8).toStdString();
        lines_ << line;
    }
}

}  // namespace tandrel::test
