#include "ui/qtprogressdisplay.h"

#include <QGuiApplication>
#include <QScreen>

#include "ui/progresswindow.h"

namespace tandrel {

QtProgressDisplay::QtProgressDisplay(QObject* parent) : QObject(parent) {}

QtProgressDisplay::~QtProgressDisplay() {
    for (auto& [kopie, window] : windows_) delete window;
}

void QtProgressDisplay::showProgress(std::shared_ptr<TKopie> kopie) {
    QMetaObject::invokeMethod(
        this, [this, kopie = std::move(kopie)]() mutable { open(std::move(kopie)); },
        Qt::QueuedConnection);
}

void QtProgressDisplay::closeProgress(const TKopie* kopie) {
    QMetaObject::invokeMethod(
        this, [this, kopie] { close(kopie); }, Qt::QueuedConnection);
}

void QtProgressDisplay::open(std::shared_ptr<TKopie> kopie) {
    const TKopie* key = kopie.get();
    auto* window = new KopieWindow(std::move(kopie));
    place(*window);
    delete windows_[key];
    windows_[key] = window;
    window->show();
}

// A run that could not start closes a window that was never opened.
void QtProgressDisplay::close(const TKopie* kopie) {
    const auto it = windows_.find(kopie);
    if (it == windows_.end()) return;
    it->second->hide();
    it->second->deleteLater();
    windows_.erase(it);
}

// Centred, each further window a step lower and to the right, so that all stay visible.
void QtProgressDisplay::place(KopieWindow& window) const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    window.adjustSize();
    const int step = 24 * static_cast<int>(windows_.size() % 8);
    const QRect area = screen->availableGeometry();
    window.move(area.center() - window.rect().center() + QPoint(step, step));
}

}  // namespace tandrel
