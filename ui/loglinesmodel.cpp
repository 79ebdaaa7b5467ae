#include "ui/loglinesmodel.h"

#include <cstring>

namespace tandrel {

// starts_ ends with the end of the bytes indexed so far; from there on every line gets its
// start, and the end is put back after them.
void LogLinesModel::indexLines(size_t from) {
    if (!starts_.empty()) starts_.pop_back();
    const char* const begin = bytes_.data();
    const char* const end = begin + bytes_.size();
    for (const char* line = begin + from; line < end;) {
        starts_.push_back(static_cast<size_t>(line - begin));
        const void* newline = std::memchr(line, '\n', static_cast<size_t>(end - line));
        line = newline ? static_cast<const char*>(newline) + 1 : end;
    }
    starts_.push_back(bytes_.size());
}

void LogLinesModel::setBytes(std::string bytes) {
    beginResetModel();
    bytes_ = std::move(bytes);
    starts_.clear();
    indexLines(0);
    endResetModel();
}

void LogLinesModel::appendBytes(const std::string& bytes) {
    if (bytes.empty()) return;
    const size_t from = bytes_.size();
    const int first = rowCount();
    int added = 0;
    for (char c : bytes) added += c == '\n';
    if (bytes.back() != '\n') ++added;
    beginInsertRows(QModelIndex(), first, first + added - 1);
    bytes_ += bytes;
    indexLines(from);
    endInsertRows();
}

int LogLinesModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || starts_.empty()) return 0;
    return static_cast<int>(starts_.size() - 1);
}

QVariant LogLinesModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    const size_t begin = starts_[static_cast<size_t>(index.row())];
    size_t end = starts_[static_cast<size_t>(index.row()) + 1];
    while (end > begin && (bytes_[end - 1] == '\n' || bytes_[end - 1] == '\r')) --end;
    return QString::fromUtf8(bytes_.data() + begin, static_cast<qsizetype>(end - begin));
}

}  // namespace tandrel
