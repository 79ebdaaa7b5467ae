/*
 * Shows the start-up progress while the program is still loading and its event loop may not be
 * running yet. Each change of text or position therefore ends in paintNow, which brings the window
 * up to date before returning.
 */
#include "ui/startscreen.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

#include "support/buildinfo.h"

namespace tandrel {
namespace {

QLabel* label(const char* name, const QString& text, Qt::Alignment alignment = {}) {
    auto* result = new QLabel(text);
    result->setObjectName(name);
    // Without an alignment the label keeps Qt's default.
    if (alignment) result->setAlignment(alignment);
    return result;
}

}  // namespace

TStart::TStart(QWidget* parent)
    : QFrame(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("Start");
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setFixedSize(332, 81);

    auto* image = label("Image1", {});
    image->setPixmap(QIcon(":/icons/tandrel.svg").pixmap(31, 31));
    auto* product = label("ProductName", kProductName);
    QFont large = product->font();
    // A pixel size, so that the name keeps its proportion to the frame's fixed 332 by 81.
    large.setPixelSize(19);
    large.setBold(true);
    product->setFont(large);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setMaximumHeight(14);
    ProgressBar1->setTextVisible(false);
    Aktion = label("Aktion", {}, Qt::AlignCenter);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    grid->addWidget(image, 0, 0, 2, 1);
    grid->addWidget(product, 0, 1, 2, 1);
    grid->addWidget(label("Version", programVersion(), Qt::AlignRight), 0, 2);
    grid->addWidget(label("SpecialBuild", buildTag(), Qt::AlignRight), 1, 2);
    grid->addWidget(ProgressBar1, 2, 0, 1, 3);
    grid->addWidget(Aktion, 3, 0, 1, 3);
    // The middle column takes the spare width, which pushes version and build to the right edge.
    grid->setColumnStretch(1, 1);
}

void TStart::showStartScreen() {
    // On a 1920 by 1080 screen at the origin the centres are (959, 539) and (165, 40), so the
    // window goes to (794, 499). Without a screen it stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    show();
    raise();
    paintNow();
}

void TStart::setStartAction(const std::string& text) {
    Aktion->setText(QString::fromStdString(text));
    paintNow();
}

void TStart::setStartPosition(int position) {
    // A position of 130 shows as 100, -5 as 0.
    ProgressBar1->setValue(std::clamp(position, 0, 100));
    paintNow();
}

void TStart::closeStartScreen() {
    hide();
}

void TStart::paintNow() {
    // While hidden there is nothing to paint; text and position are kept for the next show.
    if (!isVisible()) return;
    // Lets the window system's events through, but holds back clicks and keys. Timers and queued
    // calls can still run in here, so callers must expect other code to run during an update.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

}  // namespace tandrel
