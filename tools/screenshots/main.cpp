#include <QApplication>
#include <QDir>
#include <clocale>
#include <iostream>

#include "ui/qttranslations.h"

// Each window's pictures, made on fixtures of their own.
namespace tandrel {
void shootMainWindow(const QString& dir);
void shootWindows(const QString& dir);
void shootStatusAndSettings(const QString& dir);
void shootEditor(const QString& dir);
void shootQtTexts(const QString& dir);
}  // namespace tandrel

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    tandrel::installGermanQtTexts(app);
    if (argc != 2) {
        std::cerr << "Aufruf: tandrel_screenshots ORDNER\n";
        return 2;
    }
    // Absolute: a picture of the open dialog moves the current folder.
    const QString dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(dir);
    tandrel::shootMainWindow(dir);
    tandrel::shootWindows(dir);
    tandrel::shootStatusAndSettings(dir);
    tandrel::shootEditor(dir);
    tandrel::shootQtTexts(dir);
    return 0;
}
