#include "jobs/tandrelcore.h"

namespace tandrel {

TandrelCore::TandrelCore(const CoreContext& context)
    : ctx_(context), runContext_{context.log,     context.lock,      context.dialogs,
                                 context.clock,   context.textWidth, context.mainThread,
                                 context.progress} {}

void TandrelCore::log(int32_t level, const std::string& text) const {
    ctx_.log.MainLog(level, text);
}

void TandrelCore::status(int panel, const std::string& text) const {
    ctx_.display.setStatusText(panel, text);
}

void TandrelCore::IniLesen() {
    tandrel::IniLesen(programFolder(), Settings);
    ctx_.Timer2.setInterval(Settings.Haltezeit);
}

// The job file in a row of the job-file grid, row 1 the first; none for the heading or an
// empty row.
TVorgangsliste* TandrelCore::jobFileAtRow(int row) {
    if (row <= 0) return nullptr;
    auto file = ErsterVorgang.begin();
    for (int i = 1; i < row && file != ErsterVorgang.end(); ++i) ++file;
    return file == ErsterVorgang.end() ? nullptr : &*file;
}

}  // namespace tandrel
