/*
 * Supplies the two grids of the main window with rows taken from the core, and cuts paths to the
 * width of their column. Each model holds pointers into the core's own data, gathered by reload(),
 * so it must be reloaded after the core adds or removes entries and before a view asks for data
 * again. The common base turns the column widths that the window reports into room for text, and
 * has the view repaint when that room changes. An empty list still counts as one row, which data()
 * answers with an empty string.
 */
#include "ui/jobgridmodels.h"

#include <algorithm>

#include "engine/texthelpers.h"
#include "jobs/jobtexts.h"
#include "jobs/tandrelcore.h"

namespace tandrel {

namespace {

// What a cell of the main window's grids keeps of its width for its margins.
constexpr int kCellPadding = 8;

}  // namespace

// rooms_ takes its size from headings_, which works because headings_ is declared before it. Each
// room starts at 0, so real paths only fit once setColumnRoom() was called for their column. The
// width object is held by reference and must outlive the model.
ShortenedPathsModel::ShortenedPathsModel(const TextWidth& width, QStringList headings, int padding,
                                         QObject* parent)
    : QAbstractTableModel(parent),
      width_(width),
      headings_(std::move(headings)),
      padding_(padding),
      rooms_(static_cast<size_t>(headings_.size()), 0) {}

int ShortenedPathsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headings_.size());
}

QVariant ShortenedPathsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= headings_.size()) return {};
    return headings_[section];
}

void ShortenedPathsModel::setColumnRoom(int column, int pixels) {
    if (column < 0 || column >= static_cast<int>(rooms_.size())) return;
    // With a padding of 8, a column of 100 pixels leaves 92 for the text; a column of 5 gives 0
    // instead of a negative room.
    const int room = std::max(0, pixels - padding_);
    if (rooms_[static_cast<size_t>(column)] == room) return;
    rooms_[static_cast<size_t>(column)] = room;
    // Without this signal the view would keep painting the texts made for the old room.
    if (rowCount() > 0) emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

QString ShortenedPathsModel::shortened(const std::string& path, int column) const {
    return QString::fromStdString(
        Verzeichnisausgabe(path, rooms_[static_cast<size_t>(column)], width_));
}

JobFilesModel::JobFilesModel(const TandrelCore& core, const TextWidth& width, QObject* parent)
    : ShortenedPathsModel(width, {QStringLiteral("Vorgangsdatei:")}, kCellPadding, parent),
      core_(core) {}

void JobFilesModel::reload() {
    beginResetModel();
    files_.clear();
    // The address of the core's own element is stored, not a copy, so data() reads its present
    // content.
    for (const TVorgangsliste& file : core_.jobFiles()) files_.push_back(&file);
    endResetModel();
}

int JobFilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(files_.size()));
}

QVariant JobFilesModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const size_t row = static_cast<size_t>(index.row());
    // With no file loaded rowCount() is 1 while files_ is empty, so row 0 ends here instead of
    // reading past the list.
    if (row >= files_.size()) return QString();
    return shortened(files_[row]->Datei, index.column());
}

PairsModel::PairsModel(const TandrelCore& core, const TextWidth& width, QObject* parent)
    : ShortenedPathsModel(
          width, {QStringLiteral("Status"), QStringLiteral("Herkunft"), QStringLiteral("Ziel")},
          kCellPadding, parent),
      core_(core) {}

void PairsModel::reload() {
    beginResetModel();
    // When the core shows no job file the list stays empty and the grid falls back to its one
    // blank row.
    pairs_.clear();
    if (const TVorgangsliste* file = core_.shownJobFile())
        for (const TVergleichThread& pair : file->Paare) pairs_.push_back(&pair);
    endResetModel();
}

int PairsModel::pairChanged(const TVergleichThread& pair) {
    // The search compares addresses, not contents: the caller has to pass the core's own object,
    // as an equal copy would not be found. The row returned counts from 0, unlike the row numbers
    // the window gives the core.
    const auto found = std::find(pairs_.begin(), pairs_.end(), &pair);
    if (found == pairs_.end()) return -1;
    const int row = static_cast<int>(found - pairs_.begin());
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return row;
}

int PairsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(pairs_.size()));
}

QVariant PairsModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const size_t row = static_cast<size_t>(index.row());
    if (row >= pairs_.size()) return QString();
    const TVergleichThread& pair = *pairs_[row];
    // The state text is passed on as it is, so column 0 needs no room; only the two folder columns
    // are shortened.
    switch (index.column()) {
        case 0:
            return QString::fromStdString(pairStateText(pair));
        case 1:
            return shortened(folderCellText(pair.VonDir, pair.UV), 1);
        default:
            return shortened(folderCellText(pair.NachDir, pair.UV), 2);
    }
}

}  // namespace tandrel
