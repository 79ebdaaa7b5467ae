#include <QApplication>
#include <QDir>
#include <clocale>
#include <iostream>

// Each branch of the desktop program adds its windows here.
namespace tandrel {
void shootMainWindow(const QString& dir);
}  // namespace tandrel

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "Aufruf: tandrel_screenshots ORDNER\n";
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    tandrel::shootMainWindow(dir);
    return 0;
}
