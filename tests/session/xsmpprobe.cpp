// A small XSMP client for the tests with a real session manager, started by the manager
// itself (which hands it SESSION_MANAGER). Usage: tandrel_xsmp_probe FOLDER. It answers the
// end query with "may end" only while FOLDER/pass exists, and appends what happens to
// FOLDER/events, one line each: "connected NAME", "query REACH ANSWER", "die", "failed WHY".
// When FOLDER/release appears, the runs that held the end are over ("released").
// Its process id is in FOLDER/pid, for the test to end it.
#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>

#include "session/xsmpclient.h"

using namespace tandrel;

namespace {

QString folder;

void note(const QString& line) {
    QFile file(folder + "/events");
    if (!file.open(QIODevice::Append)) return;
    file.write((line + '\n').toUtf8());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string address = takeSessionManagerAddress();
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    folder = QString::fromLocal8Bit(argv[1]);
    if (QFile pid(folder + "/pid"); pid.open(QIODevice::WriteOnly))
        pid.write(QByteArray::number(QCoreApplication::applicationPid()));
    SessionEvents events{
        .queryEnd =
            [](HoldReach reach) {
                const bool pass = QFile::exists(folder + "/pass");
                note(QString("query %1 %2").arg(int(reach)).arg(pass ? "pass" : "hold"));
                return pass;
            },
        .endNow =
            [] {
                note("die");
                QCoreApplication::exit(0);
            },
        .endCancelled = [] { note("cancelled"); },
        .wokeUp = [] {},
        .log =
            [](int level, const std::string& text) {
                std::fprintf(stderr, "%d %s\n", level, text.c_str());
            },
    };
    std::string why;
    auto client =
        connectXsmp(address, QCoreApplication::applicationFilePath().toStdString(), events, why);
    if (!client) {
        note(QString::fromStdString("failed " + why));
        return 1;
    }
    note(QString::fromStdString("connected " + client->name()));
    QTimer release;
    QObject::connect(&release, &QTimer::timeout, [&client] {
        if (!QFile::remove(folder + "/release")) return;
        note("released");
        client->setHolding(false);
    });
    release.start(50);
    return app.exec();
}
