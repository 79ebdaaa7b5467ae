#pragma once

#include <QDialog>
#include <atomic>
#include <thread>

#include "editor/preview.h"
#include "jobs/model.h"

class QLabel;
class QTreeWidget;

namespace tandrel {

// "Vorschau": what the next run of one pair would do, by direction, with sizes and dates.
// The planning pass runs on a thread of its own; the window fills when it is done.
class PreviewWindow : public QDialog {
    Q_OBJECT

public:
    explicit PreviewWindow(QWidget* parent = nullptr);
    // Stops a pass still going and waits for it.
    ~PreviewWindow() override;

    // jobFile: the saved job file of the pair, empty for one not saved yet.
    void start(const TVergleichThread& pair, const std::string& jobFile,
               const ProgramPlaces& places);
    // Shows a preview computed elsewhere.
    void showPreview(const Preview& preview);
    bool finished() const { return finished_; }

private:
    void addGroup(const std::string& group, const Preview& preview);
    void stopWorker();

    QLabel* heading_;
    QLabel* messages_;
    QTreeWidget* tree_;
    QString pairText_;
    bool finished_ = false;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    int generation_ = 0;  // of the pass last started; read on the window's thread only
};

}  // namespace tandrel
