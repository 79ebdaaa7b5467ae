#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <atomic>
#include <future>
#include <memory>
#include <unordered_map>
#include <vector>

#include "support/dialogs.h"

namespace tandrel {

// The message boxes of the core. Asked on the GUI thread, a box is modal. Asked by a run,
// the GUI thread shows it without blocking and only the asking run waits for the answer,
// so the main window and the other runs go on.
class QtDialogs : public QObject, public Dialogs {
public:
    explicit QtDialogs(QObject* parent = nullptr);
    ~QtDialogs() override;

    void showError(const std::string& title, const std::string& text) override;
    void showWarning(const std::string& title, const std::string& text) override;
    LogFailureAnswer askLogFailure(const std::string& title, const std::string& text) override;
    DoubleChangeAnswer askDoubleChange(const std::string& title, const std::string& text) override;
    bool askGoAhead(const std::string& title, const std::string& text) override;
    bool chooseJobFile(std::string& path) override;

    // At program end: every open box is answered as closed without a button, and every
    // later question at once, so that no run waits for a box nobody will answer.
    void closeAll();

    // A button of a box; standard buttons carry the desktop's words.
    struct Button {
        QString text;
        QMessageBox::StandardButton standard = QMessageBox::NoButton;
    };
    struct Box {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        std::vector<Button> buttons;
        int defaultButton = 0;
        int escapeButton = 0;
        int closedAnswer = -1;  // when the program closes the box
    };

private:
    // The index of the button pressed, or closedAnswer.
    int ask(const Box& box);
    int askModal(const Box& box);
    void open(const Box& box, std::shared_ptr<std::promise<int>> answer);
    void answered(QMessageBox* message, int index);

    struct Pending {
        std::shared_ptr<std::promise<int>> answer;
        int closedAnswer = -1;
    };
    std::unordered_map<QMessageBox*, Pending> open_;
    std::atomic<bool> closing_{false};
};

}  // namespace tandrel
