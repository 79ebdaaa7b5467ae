#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <string>
#include <vector>

namespace tandrel {

// The lines of a log file for a list view. It keeps the file's bytes in the pieces they were
// read in, with where each line begins; a line becomes text only when the view asks for it,
// so a file of many megabytes is shown at once. A piece is indexed where it was read, off the
// GUI thread, and taken over without copying.
class LogLinesModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // Bytes holding whole lines (ended by LF or CR LF; the last may lack its end), indexed.
    struct Piece {
        std::string bytes;
        std::vector<size_t> starts;  // one per line, and the end of the last line
    };
    static Piece indexed(std::string bytes);

    // Replaces every line by those of the piece.
    void setLines(Piece piece);
    // Adds the lines of the piece after the last one.
    void appendLines(Piece piece);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<Piece> pieces_;
    std::vector<int> firstRows_;  // the row of each piece's first line
    int rows_ = 0;
};

}  // namespace tandrel
