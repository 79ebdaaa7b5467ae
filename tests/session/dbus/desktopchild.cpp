/*
 * Runs the desktop program as a child process and judges it by what it leaves on disk. start()
 * fills the temporary folder, builds the environment and launches the program. After that,
 * process_ tells about the exit and the output, while the copied files, Main.log and Main.sda are
 * read afresh from the folder at each question, so a test can poll them while the child is still
 * running.
 */
#include "tests/session/dbus/desktopchild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace tandrel::test {
namespace {

bool writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    return file.write(text) == text.size();
}

QByteArray readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Enough to copy that a hold let go before the run's end is seen letting go too early.
constexpr int kFiles = 100;
// 102400 bytes a file, so the run copies 10,240,000 bytes in all. targetArrived() compares with
// the same constant.
constexpr int kFileSize = 100 * 1024;

// Pads the number to three digits: folder "von" and n = 7 give "von/d007.bin". Source and target
// use the same names, which is how targetArrived() finds the copies.
QString fileName(const QString& folder, int n) {
    return folder + QStringLiteral("/d%1.bin").arg(n, 3, 10, QLatin1Char('0'));
}

}  // namespace

DesktopChild::DesktopChild(QString busAddress) : busAddress_(std::move(busAddress)) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

// Waits up to ten seconds after the kill, so that the child is gone before folder_ is removed with
// the other members.
DesktopChild::~DesktopChild() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(10000);
}

bool DesktopChild::writeFolder() const {
    const QDir dir(folder_.path());
    const QString job = dir.filePath(QStringLiteral("ende.kvd"));
    if (!dir.mkpath(QStringLiteral("von")) || !dir.mkpath(QStringLiteral("nach")) ||
        !dir.mkpath(QStringLiteral("home")) || !dir.mkpath(QStringLiteral("run")))
        return false;
    // The XDG base directory specification wants the runtime directory open to its owner alone,
    // mode 0700.
    QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (int n = 0; n < kFiles; ++n)
        if (!writeText(dir.filePath(fileName(QStringLiteral("von"), n)),
                       QByteArray(kFileSize, 'A')))
            return false;
    // The job must exist before Main.sda names it by its absolute path; && stops at the first
    // write that fails.
    return writeText(job, "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nHerkunft=" +
                              dir.filePath(QStringLiteral("von")).toUtf8() +
                              "\nZiel=" + dir.filePath(QStringLiteral("nach")).toUtf8() +
                              "\nUnterverzeichnisse=1\nArt=1\nHerunterfahren=1\n") &&
           writeText(
               dir.filePath(QStringLiteral("Main.sda")),
               "[Allgemein]\nLLev=9\n[Start]\nAnzahl=1\nVorgang 1 Datei=" + job.toUtf8() + "\n");
}

bool DesktopChild::start() {
    if (!folder_.isValid() || busAddress_.isEmpty() || !writeFolder()) return false;
    const QDir dir(folder_.path());
    // Built from nothing, so that no display, session manager or session id of the machine
    // gets in.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A POSIX rule in place of a zone name, so local time doesn't depend on the machine's time
    // zone or its zone database.
    environment.insert(QStringLiteral("TZ"), QStringLiteral("CET-1CEST,M3.5.0,M10.5.0/3"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("TANDREL_HOME"), folder_.path() + QLatin1Char('/'));
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress_);
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(folder_.path());
    process_.start(QStringLiteral(TANDREL_DESKTOP), {});
    // True means only that the process runs. Whether it has reached the bus or begun copying has
    // to be seen from its calls or its log.
    return process_.waitForStarted(10000);
}

// Ask only once hasExited() is true. A signal that ends the process, SIGTERM included if the
// program doesn't handle it, counts as a crash and gives -1.
int DesktopChild::exitStatus() const {
    if (process_.exitStatus() != QProcess::NormalExit) return -1;
    return process_.exitCode();
}

// Takes what has been read out of the buffer, so a second call returns only newer output.
QByteArray DesktopChild::output() {
    return process_.readAll();
}

// Compares sizes, not contents. A missing file has size 0 and a half-copied one is too short, so
// either makes the answer false.
bool DesktopChild::targetArrived() const {
    const QDir dir(folder_.path());
    for (int n = 0; n < kFiles; ++n)
        if (QFileInfo(dir.filePath(fileName(QStringLiteral("nach"), n))).size() != kFileSize)
            return false;
    return true;
}

QStringList DesktopChild::logLines() const {
    QStringList lines;
    const QString text =
        QString::fromUtf8(readText(QDir(folder_.path()).filePath(QStringLiteral("Main.log"))));
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // Cuts off all before the level: "x/(4)text" has "/(" at 1 and becomes "(4)text". Lines
        // without that mark are dropped, and a missing log gives an empty list.
        const qsizetype level = line.indexOf(QStringLiteral("/("));
        if (level >= 0) lines << line.mid(level + 1);
    }
    return lines;
}

// writeFolder() puts neither of these strings into Main.sda, so finding both shows that the
// program has rewritten it.
bool DesktopChild::savedAtEnd() const {
    const QByteArray settings = readText(QDir(folder_.path()).filePath(QStringLiteral("Main.sda")));
    return settings.contains("[FormExe]") && settings.contains("PosY=");
}

}  // namespace tandrel::test
