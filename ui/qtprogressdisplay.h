#pragma once

#include <QObject>
#include <memory>
#include <unordered_map>

#include "engine/progressdisplay.h"

namespace tandrel {

class KopieWindow;

// Opens a progress window per run and closes it when the run ends. The runs call it on
// their own threads: each call only posts to the GUI thread and returns. Outlives every run.
class QtProgressDisplay : public QObject, public ProgressDisplay {
public:
    explicit QtProgressDisplay(QObject* parent = nullptr);
    ~QtProgressDisplay() override;

    void showProgress(std::shared_ptr<TKopie> kopie) override;
    void closeProgress(const TKopie* kopie) override;

    // GUI thread: the windows open now.
    int openWindows() const { return static_cast<int>(windows_.size()); }

private:
    void open(std::shared_ptr<TKopie> kopie);
    void close(const TKopie* kopie);
    void place(KopieWindow& window) const;

    std::unordered_map<const TKopie*, KopieWindow*> windows_;
};

}  // namespace tandrel
