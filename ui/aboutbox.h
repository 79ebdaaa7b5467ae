#pragma once

#include <QDialog>
#include <functional>

class QLabel;

namespace tandrel {

// The About box: product, version, engine version, the settings version read when the box
// was created, and the version of the last job file read or written.
class TAboutBox : public QDialog {
public:
    // dateiVersion: the version of the last job file read or written, 0 for none.
    explicit TAboutBox(std::function<int()> dateiVersion, QWidget* parent = nullptr);
    // Which mechanism holds logout and shutdown in this session, or that none does.
    void setSessionHold(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* panel();

    std::function<int()> dateiVersion_;
    QLabel* VSync = nullptr;
    QLabel* sessionHold_ = nullptr;
};

// "Version" of section "Allgemein" in Main.sda of the program folder; 1 without one.
int settingsVersion();

}  // namespace tandrel
