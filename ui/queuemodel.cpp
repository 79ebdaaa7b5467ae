/*
 * Shows a snapshot of the queue as a table. reload copies the queue into rows_, and rowCount and
 * data read only that copy, so the rows stay the same between two reloads whatever the queue does.
 */
#include "ui/queuemodel.h"

#include <algorithm>

namespace tandrel {

namespace {

constexpr int kCellPadding = 6;

}  // namespace

QueueModel::QueueModel(const Ausfuehrliste& queue, const TextWidth& width, QObject* parent)
    : ShortenedPathsModel(width,
                          {QStringLiteral("Läuft"), QStringLiteral("Zeit"), QStringLiteral("Von"),
                           QStringLiteral("Nach")},
                          kCellPadding, parent),
      queue_(queue) {}

void QueueModel::reload() {
    // The reset brackets the swap, so views drop their old indexes before the row count changes.
    beginResetModel();
    rows_ = queueSnapshot(queue_);
    endResetModel();
}

int QueueModel::rowCount(const QModelIndex& parent) const {
    // A table row has no children, hence 0 below a valid parent. At the top an empty snapshot
    // still counts 1, the row for the notice.
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(rows_.size()));
}

QVariant QueueModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    const size_t row = static_cast<size_t>(index.row());
    if (rows_.empty()) {
        if (role == Qt::DisplayRole && index.column() == 2)
            return QStringLiteral("kein Auftrag vorhanden.");
        return {};
    }
    if (row >= rows_.size()) return {};
    const QueueRow& entry = rows_[row];
    // The tool tip gives the full path where the cell may show a shortened one; the first two
    // columns have none.
    const bool tip = role == Qt::ToolTipRole;
    switch (index.column()) {
        case 0:
            return tip ? QVariant() : QString::fromStdString(entry.Laeuft);
        case 1:
            return tip ? QVariant() : QString::fromStdString(entry.Zeit);
        case 2:
            return tip ? QString::fromStdString(entry.Von) : shortened(entry.Von, 2);
        default:
            return tip ? QString::fromStdString(entry.Nach) : shortened(entry.Nach, 3);
    }
}

}  // namespace tandrel
