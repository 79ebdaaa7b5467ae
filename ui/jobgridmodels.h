#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "engine/textwidth.h"

namespace tandrel {

class TandrelCore;
struct TVergleichThread;
struct TVorgangsliste;

// Paths are shortened with ".." to the room their column has; the view tells the room, of
// which padding pixels are the cell's margins.
class ShortenedPathsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    ShortenedPathsModel(const TextWidth& width, QStringList headings, int padding, QObject* parent);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // The pixels a column's text may take; the texts are made again for the new room.
    void setColumnRoom(int column, int pixels);

protected:
    QString shortened(const std::string& path, int column) const;

private:
    const TextWidth& width_;
    const QStringList headings_;
    const int padding_;
    std::vector<int> rooms_;
};

// The job-file grid: one row per loaded job file in load order; one empty row when none is
// loaded, as the grid always has a row to select.
class JobFilesModel : public ShortenedPathsModel {
    Q_OBJECT

public:
    JobFilesModel(const TandrelCore& core, const TextWidth& width, QObject* parent = nullptr);

    // Reads the job files again after the core loaded or removed one.
    void reload();
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const TandrelCore& core_;
    std::vector<const TVorgangsliste*> files_;
};

// The pair grid: the pairs of the job file the core shows, with their state and folders;
// one empty row when there is none.
class PairsModel : public ShortenedPathsModel {
    Q_OBJECT

public:
    PairsModel(const TandrelCore& core, const TextWidth& width, QObject* parent = nullptr);

    // Reads the shown job file's pairs again.
    void reload();
    // The row of a pair whose run started or ended is drawn again; -1 when it is not shown.
    int pairChanged(const TVergleichThread& pair);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const TandrelCore& core_;
    std::vector<const TVergleichThread*> pairs_;
};

}  // namespace tandrel
