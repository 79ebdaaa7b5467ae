/*
 * Fits a window into a screen's available area: keptOnScreen computes the rectangle alone, and
 * placeOnScreen applies only what differs.
 */
#include "ui/onscreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace tandrel {

QRect keptOnScreen(const QRect& window, const QRect& available) {
    if (available.isEmpty()) return window;
    QRect kept = window;
    kept.setWidth(std::min(window.width(), available.width()));
    kept.setHeight(std::min(window.height(), available.height()));
    // The width was shrunk first, so the upper bound cannot fall below the lower. QRect's right()
    // is inclusive: 0 to 1919 with width 800 gives 1120.
    kept.moveLeft(
        std::clamp(window.left(), available.left(), available.right() - kept.width() + 1));
    kept.moveTop(std::clamp(window.top(), available.top(), available.bottom() - kept.height() + 1));
    return kept;
}

void placeOnScreen(QWidget& window) {
    const QScreen* screen = QGuiApplication::screenAt(window.geometry().center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect client = window.geometry();
    const QRect kept = keptOnScreen(client, screen->availableGeometry());
    if (kept.size() != client.size()) window.resize(kept.size());
    // Shifts pos() by a difference, because pos() includes the frame and geometry() does not.
    if (kept.topLeft() != client.topLeft())
        window.move(window.pos() + kept.topLeft() - client.topLeft());
}

}  // namespace tandrel
