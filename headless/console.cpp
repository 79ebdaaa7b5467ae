#include "headless/console.h"

#include <algorithm>

namespace tandrel {

Console::Console(std::ostream& out, std::ostream& err, bool live, int columns)
    : out_(out), err_(err), live_(live), columns_(std::max(columns, 20)) {}

void Console::toOut(const std::string& lines) {
    write(out_, lines);
}

void Console::toErr(const std::string& lines) {
    write(err_, lines);
}

void Console::write(std::ostream& stream, const std::string& lines) {
    std::lock_guard lock(mutex_);
    clearLive();
    stream << lines << std::flush;
}

void Console::drawLive(const std::vector<std::string>& lines) {
    if (!live_) return;
    std::lock_guard lock(mutex_);
    clearLive();
    for (const std::string& line : lines) err_ << fit(line) << '\n';
    drawn_ = static_cast<int>(lines.size());
    err_ << std::flush;
}

// Moves up over the live lines drawn last and clears them.
void Console::clearLive() {
    if (drawn_ == 0) return;
    for (int i = 0; i < drawn_; ++i) err_ << "\033[1A\033[2K";
    err_ << std::flush;
    drawn_ = 0;
}

// A line longer than the terminal would wrap and spoil the redraw; cut it on a character.
std::string Console::fit(std::string line) const {
    size_t characters = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
        if (++characters == static_cast<size_t>(columns_)) {
            line.resize(i);
            break;
        }
    }
    return line;
}

}  // namespace tandrel
