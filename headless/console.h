#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace tandrel {

// The command line's two streams, written a whole block of lines at a time from any thread.
// With live lines (the error stream is a terminal) the runs under way have lines at the
// bottom of the screen: every write clears them first, and the next drawLive() draws them
// again, so that nothing written ever mixes with them.
class Console {
public:
    Console(std::ostream& out, std::ostream& err, bool live = false, int columns = 80);

    void toOut(const std::string& lines);
    void toErr(const std::string& lines);
    // Each line is cut to the terminal's width; without live lines nothing is drawn.
    void drawLive(const std::vector<std::string>& lines);
    bool live() const { return live_; }

private:
    void write(std::ostream& stream, const std::string& lines);
    void clearLive();
    std::string fit(std::string line) const;

    std::mutex mutex_;
    std::ostream& out_;
    std::ostream& err_;
    const bool live_;
    const int columns_;
    int drawn_ = 0;
};

}  // namespace tandrel
