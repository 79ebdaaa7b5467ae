/*
 * Measures text in a font that setFont may replace while runs measure; both take the mutex, so
 * width never reads half-replaced metrics.
 */
#include "ui/qttextwidth.h"

#include <QString>

namespace tandrel {

QtTextWidth::QtTextWidth(const QFont& font) : metrics_(font) {}

void QtTextWidth::setFont(const QFont& font) {
    std::lock_guard lock(mutex_);
    metrics_ = QFontMetrics(font);
}

int QtTextWidth::width(const std::string& text) const {
    const QString shown = QString::fromStdString(text);
    std::lock_guard lock(mutex_);
    return metrics_.horizontalAdvance(shown);
}

}  // namespace tandrel
