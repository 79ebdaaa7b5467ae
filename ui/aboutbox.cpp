/*
 * Builds the About dialog once and refreshes at each showing the one value that changes while the
 * program runs. The constructor puts a sunken panel above an OK button; panel() creates the labels
 * and keeps pointers to the two that are filled later. Engine, program and settings versions are
 * fixed at construction, while the job file version is fetched through the callback in showEvent.
 * setSessionHold may be called any time after construction.
 */
#include "ui/aboutbox.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "engine/vergleiche.h"
#include "jobs/tandrelcore.h"
#include "support/buildinfo.h"
#include "support/inifile.h"
#include "support/settings.h"

namespace tandrel {
namespace {

constexpr int kHelpContext = 5;
constexpr const char* kRightsNotice = "Copyright © 2026 die Entwickler von Tandrel";

QLabel* label(const char* name, const QString& text) {
    auto* result = new QLabel(text);
    result->setObjectName(name);
    return result;
}

QLabel* centred(const char* name, const QString& text) {
    QLabel* result = label(name, text);
    result->setAlignment(Qt::AlignCenter);
    result->setWordWrap(true);
    return result;
}

}  // namespace

// Opens the file anew at each call and keeps nothing, so the box shows the value as it stood when
// panel() ran.
int settingsVersion() {
    return IniFile(settingsPath(programPlaces().settings)).readInteger("Allgemein", "Version", 1);
}

TAboutBox::TAboutBox(std::function<int()> dateiVersion, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      dateiVersion_(std::move(dateiVersion)) {
    setObjectName("AboutBox");
    setWindowTitle("Tandrel");
    setProperty("helpContext", kHelpContext);
    auto* layout = new QVBoxLayout(this);
    // The layout holds the dialog at its size hint: the user cannot resize it, and it grows by
    // itself when the hidden session line becomes visible.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(panel());
    auto* ok = new QPushButton("OK");
    ok->setObjectName("OKButton");
    ok->setProperty("helpContext", kHelpContext);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

QWidget* TAboutBox::panel() {
    auto* frame = new QFrame;
    frame->setObjectName("Panel1");
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setMinimumWidth(282);
    auto* grid = new QGridLayout(frame);
    auto* icon = label("ProgramIcon", {});
    icon->setPixmap(QIcon(":/icons/tandrel.svg").pixmap(32, 32));
    auto* product = label("ProductName", kProductName);
    // Works on a copy of the label's font, so family and size stay and the weight alone changes.
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    auto* build = label("SpecialBuild", buildTag());
    build->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(icon, 0, 0);
    grid->addWidget(product, 0, 1);
    grid->addWidget(build, 0, 2);

    // Left empty here and kept as a member, because showEvent writes the text each time the box
    // appears.
    VSync = label("VSync", {});
    const std::pair<QLabel*, QLabel*> lines[] = {
        {label("Label1", "Version:"), label("Version", programVersion())},
        {label("Label2", "Engine:"), label("Engine", QString::fromStdString(version2()))},
        {label("Label3", "Programmdaten:"), label("VPrg", QString::number(settingsVersion()))},
        {label("Label4", "Synchronisationsdaten:"), VSync},
        {nullptr,
         label("VSyncPrg", QString("(Speichere mit %1)").arg(TandrelCore::kMaxDateiVersion))}};
    int row = 1;
    for (const auto& [caption, value] : lines) {
        if (caption) grid->addWidget(caption, row, 0, 1, 2);
        grid->addWidget(value, row++, 2);
    }
    grid->addWidget(centred("Copyright", kRightsNotice), row++, 0, 1, 3);
    grid->addWidget(centred("Comments", kProductComment), row++, 0, 1, 3);
    sessionHold_ = label("SessionHold", {});
    sessionHold_->setWordWrap(true);
    // A wrapping label derives its height from its width. Fixing the width, at the same figure as
    // the panel's minimum, settles how many lines a long text takes.
    sessionHold_->setFixedWidth(282);
    sessionHold_->hide();
    grid->addWidget(sessionHold_, row++, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    return frame;
}

void TAboutBox::setSessionHold(const QString& text) {
    sessionHold_->setText(text);
    sessionHold_->setVisible(!text.isEmpty());
}

void TAboutBox::showEvent(QShowEvent* event) {
    // An empty std::function would throw when called, so it counts as version 0, which is shown as
    // no data loaded.
    const int version = dateiVersion_ ? dateiVersion_() : 0;
    VSync->setText(version != 0 ? QString::number(version) : QString("Keine Daten geladen "));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The size must be final before rect() is used for centring. On a 1920x1080 area a 300x200
        // box moves to (959-149, 539-99), that is (810, 440).
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

}  // namespace tandrel
