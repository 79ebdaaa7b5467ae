/*
 * Cuts log bytes into lines by noting offsets, and serves them to a view row by row. indexed()
 * touches no model state, while setLines() and appendLines() change the rows and tell the views.
 * data() finds the piece that holds a row through firstRows_, which stays sorted because pieces
 * are only added at the end.
 */
#include "ui/loglinesmodel.h"

#include <algorithm>
#include <cstring>

namespace tandrel {

// The bytes "a\nbc" give the starts 0, 2 and 4: two lines and the closing end. Empty bytes give
// only the end 0, so the line count is starts.size() - 1 in both cases.
LogLinesModel::Piece LogLinesModel::indexed(std::string bytes) {
    Piece piece{std::move(bytes), {}};
    const char* const begin = piece.bytes.data();
    const char* const end = begin + piece.bytes.size();
    for (const char* line = begin; line < end;) {
        piece.starts.push_back(static_cast<size_t>(line - begin));
        const void* newline = std::memchr(line, '\n', static_cast<size_t>(end - line));
        line = newline ? static_cast<const char*>(newline) + 1 : end;
    }
    piece.starts.push_back(static_cast<size_t>(piece.bytes.size()));
    return piece;
}

void LogLinesModel::setLines(Piece piece) {
    beginResetModel();
    pieces_.clear();
    firstRows_.clear();
    rows_ = 0;
    if (piece.starts.size() > 1) {
        rows_ = static_cast<int>(piece.starts.size() - 1);
        firstRows_.push_back(0);
        pieces_.push_back(std::move(piece));
    }
    endResetModel();
}

void LogLinesModel::appendLines(Piece piece) {
    // A piece without lines is dropped: beginInsertRows() needs a last row that is not before the
    // first.
    if (piece.starts.size() < 2) return;
    const int added = static_cast<int>(piece.starts.size() - 1);
    beginInsertRows(QModelIndex(), rows_, rows_ + added - 1);
    firstRows_.push_back(rows_);
    pieces_.push_back(std::move(piece));
    rows_ += added;
    endInsertRows();
}

int LogLinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant LogLinesModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_) return {};
    // With firstRows_ 0, 3, 7, row 5 finds the 7; one step back is piece 1, and its line is 5 - 3
    // = 2. The first entry is 0, so the step back cannot leave the list.
    const auto after = std::upper_bound(firstRows_.begin(), firstRows_.end(), index.row());
    const size_t at = static_cast<size_t>(after - firstRows_.begin()) - 1;
    const Piece& piece = pieces_[at];
    const size_t line = static_cast<size_t>(index.row() - firstRows_[at]);
    const size_t begin = piece.starts[line];
    size_t end = piece.starts[line + 1];
    while (end > begin && (piece.bytes[end - 1] == '\n' || piece.bytes[end - 1] == '\r')) --end;
    return QString::fromUtf8(piece.bytes.data() + begin, static_cast<qsizetype>(end - begin));
}

}  // namespace tandrel
