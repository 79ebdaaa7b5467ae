#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tandrel::test {

// Runs the stand-in XSMP manager (tandrel_xsmp_standin) and collects the lines it reports.
class StandInManager {
public:
    StandInManager();
    ~StandInManager();

    bool start();  // true once it listens; address() is then known
    std::string address() const { return address_; }
    void send(const QString& command);
    // Everything the clients sent before this call has been reported.
    bool sync();
    bool has(const QString& line) const { return lines_.contains(line); }
    int count(const QString& line) const { return lines_.count(line); }
    const QStringList& lines() const { return lines_; }

private:
    void readLines();

    QProcess process_;
    QStringList lines_;
    QString pending_;
    std::string address_;
};

}  // namespace tandrel::test
