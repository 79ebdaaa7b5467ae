/*
 * Shows a preview as a tree with one branch per group that has entries. start() ends an earlier
 * pass and computes the new one on worker_, which touches no widget: its result is queued back to
 * the window's thread, where showPreview fills the tree. cancel_ is the one member shared with a
 * running worker; generation_ tells a current result from an outdated one. The worker uses this
 * window's members, so the window must not go before it is joined.
 */
#include "editor/previewwindow.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <thread>

#include "engine/texthelpers.h"
#include "support/systemclock.h"
#include "ui/messagecolours.h"
#include "ui/onscreen.h"

namespace tandrel {
namespace {

// Limits the rows of one group, since each row is a tree item of its own; the group's heading
// still gives the full count.
constexpr int kShownPerGroup = 2000;

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

QString sizeText(int64_t size) {
    if (size < 0) return {};
    // tausender takes the millions and the rest separately: 1234567 is passed as 1 and 234567.
    return text(tausender(size / 1000000, size % 1000000)) + QStringLiteral(" Byte");
}

}  // namespace

PreviewWindow::PreviewWindow(QWidget* parent)
    : QDialog(parent),
      heading_(new QLabel(this)),
      messages_(new QLabel(this)),
      tree_(new QTreeWidget(this)) {
    setWindowTitle(QStringLiteral("Vorschau"));
    setObjectName(QStringLiteral("previewWindow"));
    heading_->setWordWrap(true);
    messages_->setWordWrap(true);
    messages_->setStyleSheet(
        QStringLiteral("color: %1").arg(messageColour(palette(), true).name()));
    messages_->hide();
    tree_->setObjectName(QStringLiteral("previewTree"));
    tree_->setHeaderLabels({QStringLiteral("Datei"), QStringLiteral("Größe"),
                            QStringLiteral("Geändert"), QStringLiteral("Aktion"),
                            QStringLiteral("Grund")});
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree_->header()->setStretchLastSection(false);
    tree_->setRootIsDecorated(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Schließen"));
    // The Close button has the reject role, so pressing it arrives here as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(messages_);
    layout->addWidget(tree_, 1);
    layout->addWidget(buttons);
    resize(760, 420);
    placeOnScreen(*this);
}

void PreviewWindow::start(const TVergleichThread& pair, const std::string& jobFile,
                          const ProgramPlaces& places) {
    pairText_ = text(pair.VonDir) + QStringLiteral(" → ") + text(pair.NachDir);
    setWindowTitle(QStringLiteral("Vorschau: ") + pairText_);
    heading_->setText(QStringLiteral("Vorschau wird berechnet: ") + pairText_);
    tree_->clear();
    finished_ = false;
    // Must come before worker_ is assigned below: assigning to a thread that is still joinable
    // ends the program. The window's thread waits here until the old pass has stopped.
    stopWorker();
    TVergleichThread copy = pair;
    // Joining the old worker does not take back a result it has already queued. That result
    // carries 1, say, while generation_ is now 2, so it is dropped on arrival.
    const int generation = ++generation_;
    worker_ = std::thread([this, copy, jobFile, places, generation]() mutable {
        TVorgangsliste file;
        file.Datei = jobFile;
        // file lives on the worker's stack; the pointer stays good because previewPair returns
        // only when the pass is over. The pair is a copy, so the caller's Vorgang is not touched.
        copy.Vorgang = jobFile.empty() ? nullptr : &file;
        const SystemClock clock;
        Preview preview = previewPair(copy, places, clock, &cancel_);
        // Dropped by Qt when the window is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, generation, preview = std::move(preview)]() {
                if (generation == generation_) showPreview(preview);  // not a pass replaced since
            },
            Qt::QueuedConnection);
    });
}

PreviewWindow::~PreviewWindow() {
    // Needed even after a finished pass, as its thread stays joinable until joined and destroying
    // it so would end the program.
    stopWorker();
}

void PreviewWindow::stopWorker() {
    if (!worker_.joinable()) return;
    // cancel_ is reset only after the join. Earlier, the worker could miss the request; without
    // the reset, the next pass would be cancelled as it starts.
    cancel_ = true;
    worker_.join();
    cancel_ = false;
}

void PreviewWindow::showPreview(const Preview& preview) {
    tree_->clear();
    for (const std::string& group : previewGroups()) addGroup(group, preview);
    tree_->expandAll();
    // Column 0 is left out because it stretches over the remaining width.
    for (int column = 1; column < tree_->columnCount(); ++column)
        tree_->resizeColumnToContents(column);
    const QString summary =
        preview.entries.empty()
            ? QStringLiteral("Der nächste Lauf hätte nichts zu tun.")
            : QStringLiteral(
                  "Der nächste Lauf würde %1 Aktionen ausführen, ohne dass diese "
                  "Vorschau etwas ändert:")
                  .arg(preview.entries.size());
    // pairText_ is empty when a preview is shown without start(), and the summary then stands
    // alone.
    heading_->setText(pairText_.isEmpty() ? summary : pairText_ + QLatin1Char('\n') + summary);
    QStringList lines;
    for (const std::string& m : preview.messages) lines << text(m);
    messages_->setText(lines.join(QLatin1Char('\n')));
    messages_->setVisible(!lines.isEmpty());
    finished_ = true;
}

void PreviewWindow::addGroup(const std::string& group, const Preview& preview) {
    int count = 0;
    // Counted in a pass of its own because the heading needs the total before the rows, and an
    // empty group gets no branch.
    for (const PreviewEntry& e : preview.entries) count += e.group == group;
    if (count == 0) return;
    auto* top = new QTreeWidgetItem(tree_, {QStringLiteral("%1 (%2)").arg(text(group)).arg(count)});
    QFont bold = top->font(0);
    bold.setBold(true);
    top->setFont(0, bold);
    int shown = 0;
    for (const PreviewEntry& e : preview.entries) {
        if (e.group != group) continue;
        // With 2500 entries, rows 1 to 2000 are added; at 2001 a closing row says "... und 500
        // weitere" and the group is done.
        if (++shown > kShownPerGroup) {
            new QTreeWidgetItem(top,
                                {QStringLiteral("... und %1 weitere").arg(count - kShownPerGroup)});
            return;
        }
        const QString date = e.date > 0 ? text(systemDateTime(e.date)) : QString();
        auto* item = new QTreeWidgetItem(top, {text(e.action.path), sizeText(e.size), date,
                                               text(e.action.action), text(e.action.reason)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
}

}  // namespace tandrel
