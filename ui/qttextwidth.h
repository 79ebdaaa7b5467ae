#pragma once

#include <QFont>
#include <QFontMetrics>
#include <mutex>

#include "engine/textwidth.h"

namespace tandrel {

// Text widths in the pixels of a widget's font, so shortened paths fit the space really
// there. Runs measure from their own threads, hence the lock around the metrics.
class QtTextWidth : public TextWidth {
public:
    explicit QtTextWidth(const QFont& font);

    void setFont(const QFont& font);
    int width(const std::string& text) const override;

private:
    mutable std::mutex mutex_;
    QFontMetrics metrics_;
};

}  // namespace tandrel
