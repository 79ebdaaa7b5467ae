#include "ui/desktopwindows.h"

#include <QGuiApplication>

#include "jobs/tandrelcore.h"

namespace tandrel {

DesktopWindows::DesktopWindows()
    : shutdown([this] {
          if (core_) core_->ShutsofortClick();
      }) {}

DesktopWindows::~DesktopWindows() = default;

void DesktopWindows::attach(TandrelCore& core, QGuiApplication& app) {
    core_ = &core;
    session_ = std::make_unique<SessionBridge>(app, [this] { return core_->WMQueryEndSession(); });
}

TAboutBox& DesktopWindows::about() {
    if (!about_)
        about_ = std::make_unique<TAboutBox>([this] { return core_ ? core_->DateiVersion : 0; });
    return *about_;
}

void DesktopWindows::closeAll() {
    dialogs.closeAll();
}

}  // namespace tandrel
