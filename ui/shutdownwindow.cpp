/*
 * Builds the window that stays up while shutdown runs finish and holds the user's choice of what
 * follows. The radio buttons' ids in Auftrag_ are the values shutdownChoice returns. Closing and
 * Escape are swallowed, so the window goes away through hide, and the immediate shutdown is left
 * to the callback.
 */
#include "ui/shutdownwindow.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tandrel {
namespace {

constexpr int kHelpContext = 107;

QGroupBox* choices(QButtonGroup& group) {
    auto* box = new QGroupBox("Anschließend: ");
    box->setObjectName("Auftrag");
    box->setProperty("helpContext", kHelpContext);
    auto* row = new QHBoxLayout(box);
    const char* const items[] = {"Herunterfahren", "Neustart", "Abmelden"};
    // The ids follow the order of items, so a new order here changes what shutdownChoice reports:
    // 1 is "Neustart".
    for (int id = 0; id < 3; ++id) {
        auto* item = new QRadioButton(items[id]);
        group.addButton(item, id);
        row->addWidget(item);
    }
    // One item is checked from the start, so checkedId does not return -1 for "nothing chosen".
    group.button(0)->setChecked(true);
    return box;
}

}  // namespace

// CustomizeWindowHint drops the default title bar buttons; with WindowTitleHint alone only the
// title comes back.
TShutform::TShutform(std::function<void()> shutsofortClick, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      shutsofortClick_(std::move(shutsofortClick)) {
    setObjectName("Shutform");
    setWindowTitle("Tandrel");
    setWindowIcon(QIcon(":/icons/tandrel.svg"));
    setProperty("helpContext", kHelpContext);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 5, 2, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* label = new QLabel(
        "Das Herunterfahren / Abmelden wurde unterbrochen, um Verzeichnisse zu überprüfen. "
        "Danach wird:");
    label->setObjectName("Label1");
    label->setWordWrap(true);
    label->setFixedWidth(326);
    layout->addWidget(label);

    Auftrag_ = new QButtonGroup(this);
    layout->addWidget(choices(*Auftrag_));

    auto* sofort = new QPushButton("Sofort herunterfahren");
    sofort->setObjectName("Shutsofort");
    sofort->setProperty("helpContext", kHelpContext);
    sofort->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    sofort->setMinimumHeight(26);
    // Push buttons in a dialog react to Enter by default. Switched off here, so a stray Enter does
    // not end the session at once.
    sofort->setAutoDefault(false);
    layout->addWidget(sofort);
    connect(sofort, &QPushButton::clicked, this, [this] {
        if (shutsofortClick_) shutsofortClick_();
    });
    move(200, 108);
}

void TShutform::showShutdownWindow() {
    show();
    raise();
    activateWindow();
}

int TShutform::shutdownChoice() const {
    return Auftrag_->checkedId();
}

void TShutform::closeEvent(QCloseEvent* event) {
    // An ignored close event keeps the window open. hideShutdownWindow still works, as hide sends
    // no close event.
    event->ignore();
}

// Escape does not close it either.
void TShutform::reject() {}

}  // namespace tandrel
