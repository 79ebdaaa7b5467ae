#include "ui/desktopprogram.h"

namespace tandrel {

DesktopProgram::DesktopProgram(const Clock& clock, const DesktopParts& windows,
                               const std::string& logTag)
    : log_(clock, windows.dialogs, logTag),
      lock_(log_),
      window_(log_, lock_),
      core_(CoreContext{{log_,
                         lock_,
                         windows.dialogs,
                         clock,
                         window_.textWidth(),
                         mainThread_,
                         windows.progress,
                         nullptr,
                         {},
                         {},
                         {},
                         // Someone can stop a run that waits for its pair here.
                         WhenPairBusy::Wait},
                        window_,
                        windows.startScreen,
                        windows.shutdown,
                        windows.session,
                        timer1_,
                        timer2_,
                        vorgangsTimer_}) {
    window_.attachCore(core_);
    timer1_.setTick([this] { core_.Timer1Timer(); });
    timer2_.setTick([this] { core_.Timer2Timer(); });
    vorgangsTimer_.setTick([this] { core_.VorgangsTimerTimer(); });
}

void DesktopProgram::start(bool boot) {
    core_.FormCreate(boot);
    if (core_.Tag != 2) window_.show();
    window_.reportGeometry();
    window_.showTrayIcon();
}

void DesktopProgram::openAndSync(const std::string& path) {
    const size_t before = core_.ErsterVorgang.size();
    core_.openJobFile(path);
    if (core_.ErsterVorgang.size() == before) return;
    for (TVergleichThread& pair : core_.ErsterVorgang.back().Paare)
        core_.Auftraganhaengen(&pair, true);
}

}  // namespace tandrel
