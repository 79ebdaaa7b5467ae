/*
 * Gives the desktop program its dialogs and its start and shutdown displays. A question may come
 * from another thread: it is carried to the GUI thread, shown there as a modal box, and the caller
 * blocks until the button's position comes back and is turned into an answer value. The displays
 * for start and shutdown show nothing. OtherWindows owns all three objects and hands them out
 * through parts().
 */
#include "ui/otherwindows.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace tandrel {

namespace {

// Runs the call on the GUI thread and waits for it.
template <typename Call>
void onGuiThread(Call call) {
    // A blocking queued call to the own thread would deadlock, so on the GUI thread the call runs
    // directly. Either way it has finished on return, which lets callers capture their locals by
    // reference.
    if (QThread::currentThread() == qApp->thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(qApp, call, Qt::BlockingQueuedConnection);
}

// Returns the position of the clicked button. All buttons share one role, which keeps them in the
// order of the captions; with no clicked button indexOf finds nothing and gives -1.
int ask(QMessageBox::Icon icon, const std::string& title, const std::string& text,
        const QStringList& buttons, int defaultButton) {
    int answer = -1;
    onGuiThread([&] {
        QMessageBox box(icon, QString::fromStdString(title), QString::fromStdString(text));
        for (const QString& caption : buttons) box.addButton(caption, QMessageBox::AcceptRole);
        box.setDefaultButton(qobject_cast<QPushButton*>(box.buttons().at(defaultButton)));
        box.exec();
        answer = static_cast<int>(box.buttons().indexOf(box.clickedButton()));
    });
    return answer;
}

class StandInDialogs : public Dialogs {
public:
    void showError(const std::string& title, const std::string& text) override {
        ask(QMessageBox::Critical, title, text, {"OK"}, 0);
    }
    void showWarning(const std::string& title, const std::string& text) override {
        ask(QMessageBox::Warning, title, text, {"OK"}, 0);
    }
    LogFailureAnswer askLogFailure(const std::string& title, const std::string& text) override {
        const int answer =
            ask(QMessageBox::Critical, title, text, {"Abbrechen", "Wiederholen", "Ignorieren"}, 0);
        // Position 0 and -1 both end as Abort, so a missing answer counts as "Abbrechen".
        return answer == 1 ? LogFailureAnswer::Retry
                           : (answer == 2 ? LogFailureAnswer::Ignore : LogFailureAnswer::Abort);
    }
    DoubleChangeAnswer askDoubleChange(const std::string& title, const std::string& text) override {
        // Must stay in the order of the captions below, as the position is the index: 2 is
        // "Ignorieren" in both.
        static const DoubleChangeAnswer answers[] = {
            DoubleChangeAnswer::Ja, DoubleChangeAnswer::Nein, DoubleChangeAnswer::Ignorieren,
            DoubleChangeAnswer::Alles};
        const int answer =
            ask(QMessageBox::Warning, title, text, {"Ja", "Nein", "Ignorieren", "Alles"}, 0);
        return answer >= 0 && answer < 4 ? answers[answer] : DoubleChangeAnswer::Closed;
    }
    bool askGoAhead(const std::string& title, const std::string& text) override {
        // "Nein" at position 1 is the default, so Enter declines, and -1 is no consent either.
        return ask(QMessageBox::Warning, title, text, {"Ja", "Nein"}, 1) == 0;
    }
    bool chooseJobFile(std::string& path) override {
        QString chosen;
        onGuiThread([&] {
            chosen = QFileDialog::getOpenFileName(nullptr, QString(), QString(),
                                                  "Vorgänge (*.kvd);;Alle Dateien (*)");
        });
        // An empty name means the chooser was cancelled; path then keeps its old value.
        if (chosen.isEmpty()) return false;
        path = chosen.toStdString();
        return true;
    }
};

class NoStartScreen : public StartScreenDisplay {
public:
    void showStartScreen() override {}
    void setStartAction(const std::string&) override {}
    void setStartPosition(int) override {}
    void closeStartScreen() override {}
};

class StandInShutdownWindow : public ShutdownDisplay {
public:
    void showShutdownWindow() override {}
    int shutdownChoice() const override { return 0; }
};

}  // namespace

struct OtherWindows::StandIns {
    StandInDialogs dialogs;
    NoStartScreen startScreen;
    StandInShutdownWindow shutdown;
};

OtherWindows::OtherWindows() : standIns_(std::make_unique<StandIns>()) {}

// Defined here because unique_ptr can delete StandIns only where the type is complete.
OtherWindows::~OtherWindows() = default;

DesktopParts OtherWindows::parts(SessionEnd& session) {
    return {standIns_->dialogs, standIns_->startScreen, standIns_->shutdown, nullptr, session};
}

void OtherWindows::closeQuestions() {}

}  // namespace tandrel
