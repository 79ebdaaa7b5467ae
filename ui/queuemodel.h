#pragma once

#include <vector>

#include "jobs/queue.h"
#include "jobs/queuesnapshot.h"
#include "ui/jobgridmodels.h"

namespace tandrel {

// The execution queue as the status window lists it, in queue order; an empty queue shows
// one row that says so.
class QueueModel : public ShortenedPathsModel {
    Q_OBJECT

public:
    QueueModel(const Ausfuehrliste& queue, const TextWidth& width, QObject* parent = nullptr);

    // Reads the queue again.
    void reload();
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const Ausfuehrliste& queue_;
    std::vector<QueueRow> rows_;
};

}  // namespace tandrel
