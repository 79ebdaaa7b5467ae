/*
 * Gives the secondary windows their link to the core through a pointer set later by attach();
 * their callbacks test it at each call, so before that a click does nothing and the version is 0.
 */
#include "ui/desktopwindows.h"

#include "jobs/tandrelcore.h"

namespace tandrel {

DesktopWindows::DesktopWindows()
    : shutdown([this] {
          if (core_) core_->ShutsofortClick();
      }) {}

DesktopWindows::~DesktopWindows() = default;

void DesktopWindows::attach(TandrelCore& core) {
    core_ = &core;
}

TAboutBox& DesktopWindows::about() {
    if (!about_)
        about_ = std::make_unique<TAboutBox>([this] { return core_ ? core_->fileVersion() : 0; });
    return *about_;
}

void DesktopWindows::closeQuestions() {
    dialogs.closeAll();
}

}  // namespace tandrel
