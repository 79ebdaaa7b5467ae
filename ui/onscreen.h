#pragma once

#include <QRect>

class QWidget;

namespace tandrel {

// The window's rectangle moved (and, where it is larger, shrunk) into the screen's available
// area, so that no part of it opens out of reach.
QRect keptOnScreen(const QRect& window, const QRect& available);

// Moves and sizes the window into the available area of the screen it is on, or of the
// primary screen when it is on none.
void placeOnScreen(QWidget& window);

}  // namespace tandrel
