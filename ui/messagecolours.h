#pragma once

#include <QColor>
#include <QPalette>

namespace tandrel {

// Red for a refusal or error, amber for a warning: dark on a light window, light on a dark
// one, so that either reads at a contrast of at least 4.5:1.
inline QColor messageColour(const QPalette& palette, bool refusal) {
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    if (refusal) return dark ? QColor(0xff, 0x8a, 0x80) : QColor(0xb0, 0x00, 0x20);
    return dark ? QColor(0xff, 0xd1, 0x80) : QColor(0x8a, 0x5a, 0x00);
}

}  // namespace tandrel
