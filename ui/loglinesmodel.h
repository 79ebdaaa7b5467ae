#pragma once

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace tandrel {

// The lines of a log file for a list view. It keeps the file's bytes and where each line
// begins; a line becomes text only when the view asks for it, so a file of many megabytes
// is shown at once.
class LogLinesModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces every line by those of bytes (lines ended by LF or CR LF).
    void setBytes(std::string bytes);
    // Adds the lines of bytes, which holds whole lines, after the last one.
    void appendBytes(const std::string& bytes);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void indexLines(size_t from);

    std::string bytes_;
    std::vector<size_t> starts_;  // one per line, and the end of the last line
};

}  // namespace tandrel
