/*
 * Turns the core's blocking questions into Qt message boxes and returns the index of the pressed
 * button, which the ask methods map to their own answers. On the GUI thread ask runs the box with
 * exec; from another thread it queues open there and waits on a future that answered fulfils once
 * the box finishes. open_ has no lock because it is used on the GUI thread alone, while closing_
 * is atomic because waiting threads read it too.
 */
#include "ui/qtdialogs.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QPushButton>
#include <QThread>
#include <chrono>

namespace tandrel {
namespace {

// The core ends lines with a carriage return.
QString messageText(const std::string& text) {
    QString result = QString::fromStdString(text);
    // The pairs go first: replacing single returns first would make two line breaks out of one.
    // "a\r\nb\rc" becomes "a\nb\nc".
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

QtDialogs::Box okBox(QMessageBox::Icon icon, const std::string& title, const std::string& text) {
    return {icon, QString::fromStdString(title), messageText(text), {{{}, QMessageBox::Ok}}, 0, 0,
            0};
}

// Each button knows its place in the box's list: the box itself orders them by role.
void addButtons(QMessageBox& message, const QtDialogs::Box& box) {
    for (size_t i = 0; i < box.buttons.size(); ++i) {
        const QtDialogs::Button& button = box.buttons[i];
        QPushButton* added = button.standard != QMessageBox::NoButton
                                 ? message.addButton(button.standard)
                                 : message.addButton(button.text, QMessageBox::AcceptRole);
        // The index travels with the button, so indexOf can read it back whatever order the
        // desktop shows the buttons in.
        added->setProperty("answer", static_cast<int>(i));
        if (static_cast<int>(i) == box.defaultButton) message.setDefaultButton(added);
        if (static_cast<int>(i) == box.escapeButton) message.setEscapeButton(added);
    }
}

// The caller owns the box: askModal holds it in a unique_ptr, open lets it delete itself on
// closing.
QMessageBox* messageBox(const QtDialogs::Box& box) {
    auto* message = new QMessageBox(box.icon, box.title, box.text, QMessageBox::NoButton);
    message->setObjectName("Meldung");
    addButtons(*message, box);
    return message;
}

int indexOf(const QMessageBox& message, int closedAnswer) {
    const QAbstractButton* clicked = message.clickedButton();
    return clicked ? clicked->property("answer").toInt() : closedAnswer;
}

}  // namespace

QtDialogs::QtDialogs(QObject* parent) : QObject(parent) {}

QtDialogs::~QtDialogs() {
    closeAll();
}

int QtDialogs::ask(const Box& box) {
    if (closing_) return box.closedAnswer;
    if (QThread::currentThread() == thread()) return askModal(box);
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> future = answer->get_future();
    // box and the promise are captured by value: ask may return on closing_ while the call is
    // still queued, and the call then needs its own hold on both.
    QMetaObject::invokeMethod(
        this, [this, box, answer] { open(box, answer); }, Qt::QueuedConnection);
    // The run waits for its answer, or until the program closes the questions.
    while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (closing_) return box.closedAnswer;
    try {
        return future.get();
    } catch (const std::future_error&) {
        return box.closedAnswer;  // the call was dropped with the dialogs at program end
    }
}

int QtDialogs::askModal(const Box& box) {
    std::unique_ptr<QMessageBox> message(messageBox(box));
    message->exec();
    return indexOf(*message, box.closedAnswer);
}

void QtDialogs::open(const Box& box, std::shared_ptr<std::promise<int>> answer) {
    // A call queued before closeAll can arrive after it and must not open a box that the closing
    // loop has already missed.
    if (closing_) return answer->set_value(box.closedAnswer);
    QMessageBox* message = messageBox(box);
    message->setWindowModality(Qt::NonModal);
    message->setAttribute(Qt::WA_DeleteOnClose);
    open_[message] = {std::move(answer), box.closedAnswer};
    connect(message, &QMessageBox::finished, this,
            [this, message] { answered(message, indexOf(*message, open_[message].closedAnswer)); });
    message->show();
    message->raise();
    message->activateWindow();
}

void QtDialogs::answered(QMessageBox* message, int index) {
    const auto it = open_.find(message);
    if (it == open_.end()) return;
    it->second.answer->set_value(index);
    open_.erase(it);
}

// Call it on the GUI thread, since it walks open_ without a lock. A second call, as from the
// destructor, finds the map empty.
void QtDialogs::closeAll() {
    closing_ = true;
    for (auto& [message, pending] : open_) {
        // Disconnected first, so a finished signal cannot reach answered, which would erase from
        // open_ during this loop.
        message->disconnect(this);
        pending.answer->set_value(pending.closedAnswer);
        message->hide();
        // Hiding does not trigger WA_DeleteOnClose, so the deletion is requested here.
        message->deleteLater();
    }
    open_.clear();
}

void QtDialogs::showError(const std::string& title, const std::string& text) {
    ask(okBox(QMessageBox::Critical, title, text));
}

void QtDialogs::showWarning(const std::string& title, const std::string& text) {
    ask(okBox(QMessageBox::Warning, title, text));
}

LogFailureAnswer QtDialogs::askLogFailure(const std::string& title, const std::string& text) {
    // Same order as the buttons below, so the index picks the answer: 1 is Retry. Escape and
    // closing at program end both give 2, Ignore.
    static const LogFailureAnswer kAnswers[] = {LogFailureAnswer::Abort, LogFailureAnswer::Retry,
                                                LogFailureAnswer::Ignore};
    const Box box{QMessageBox::Critical,
                  QString::fromStdString(title),
                  messageText(text),
                  {{{}, QMessageBox::Abort}, {{}, QMessageBox::Retry}, {{}, QMessageBox::Ignore}},
                  0,
                  2,
                  2};
    return kAnswers[ask(box)];
}

DoubleChangeAnswer QtDialogs::askDoubleChange(const std::string& title, const std::string& text) {
    static const DoubleChangeAnswer kAnswers[] = {DoubleChangeAnswer::Ja, DoubleChangeAnswer::Nein,
                                                  DoubleChangeAnswer::Ignorieren,
                                                  DoubleChangeAnswer::Alles};
    // These buttons all get AcceptRole, from which Qt cannot pick an escape button, so index 1
    // names it: Escape means Nein. Closing at program end gives -1, which has no place in kAnswers
    // and becomes Closed.
    const Box box{QMessageBox::Warning,
                  QString::fromStdString(title),
                  messageText(text),
                  {{"Ja"}, {"Nein"}, {"Ignorieren"}, {"Alles"}},
                  0,
                  1,
                  -1};
    const int index = ask(box);
    return index < 0 ? DoubleChangeAnswer::Closed : kAnswers[index];
}

bool QtDialogs::askGoAhead(const std::string& title, const std::string& text) {
    // Default, escape and closed answer are all 1, so only pressing Ja itself returns true.
    const Box box{QMessageBox::Warning,
                  QString::fromStdString(title),
                  messageText(text),
                  {{"Ja"}, {"Nein"}},
                  1,
                  1,
                  1};
    return ask(box) == 0;
}

// Asked by the main window's "Öffnen" on the GUI thread; nothing else chooses a job file.
bool QtDialogs::chooseJobFile(std::string& path) {
    // Widgets belong to the GUI thread, so a call from elsewhere is refused, not queued. path
    // changes only when a file is chosen.
    if (closing_ || QThread::currentThread() != thread()) return false;
    QFileDialog dialog(nullptr, "Öffnen");
    dialog.setObjectName("OpenDialog");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"Vorgänge (*.kvd)", "Alle Dateien (*)"});
    dialog.setDefaultSuffix("kvd");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
}

}  // namespace tandrel
