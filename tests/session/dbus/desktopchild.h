#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tandrel::test {

// The desktop program in a child process on a program folder of its own: Main.sda at log
// level 9 whose start files load a job of one pair marked for shutdown, its source holding
// files. Both buses point at the private one given, and nothing of the machine's session
// (display, session manager, session id) reaches the child. Killed with this object.
class DesktopChild {
public:
    explicit DesktopChild(QString busAddress);
    ~DesktopChild();
    DesktopChild(const DesktopChild&) = delete;
    DesktopChild& operator=(const DesktopChild&) = delete;

    // False when the folder could not be written or the program did not start.
    bool start();
    // SIGTERM, as the system sends it at its end.
    void terminate() { process_.terminate(); }
    bool hasExited() const { return process_.state() == QProcess::NotRunning; }
    // The exit status, or -1 after a crash.
    int exitStatus() const;
    // What the program wrote to standard output and error, for failure messages.
    QByteArray output();

    // All the files of the marked pair's source are in its target.
    bool targetArrived() const;
    // The log's lines as "(level)text".
    QStringList logLines() const;
    bool logged(const QString& line) const { return logLines().contains(line); }
    // The end-of-program save wrote the main window's place.
    bool savedAtEnd() const;

private:
    bool writeFolder() const;

    QTemporaryDir folder_;
    QString busAddress_;
    QProcess process_;
};

}  // namespace tandrel::test
