// W1 of the engine benchmark (20,000 files of 4 KiB in 200 folders, target empty) run in this
// process twice per round: once with its progress window open on the offscreen platform,
// once without a window. Both runs end on the same Qt event loop, so the difference is what
// the window costs the run. Prints the medians and their ratio (target: at most 1.05).
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/trees.h"
#include "engine/vergleiche.h"
#include "support/buildinfo.h"
#include "support/quietdialogs.h"
#include "support/systemclock.h"
#include "ui/qtprogressdisplay.h"

namespace {

using namespace tandrel;

// The GUI thread as the runs see it: calls are queued on the application's event loop.
class EventLoopThread : public MainThread {
public:
    void post(std::function<void()> call) override {
        QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
    }
};

struct Outcome {
    double seconds = 0;
    bool complete = false;
};

Outcome runOnce(const std::string& von, const std::string& nach, bool window) {
    SystemClock clock;
    QuietDialogs dialogs;
    LogWriter log{clock, dialogs, buildTag()};
    FixedTextWidth width;
    EventLoopThread mainThread;
    QtProgressDisplay progress;
    const RunContext context{
        log,     dialogs, clock, width, mainThread,        window ? &progress : nullptr,
        nullptr, {},      {},    {},    WhenPairBusy::Wait};
    VergleicheParams params;
    params.VonVerz = von;
    params.NachVerz = nach;
    params.Wahl = 2;
    params.Anz = 20200;
    Vergleiche* run = Vergleiche::Create(context, params);
    QEventLoop loop;
    Outcome outcome;
    run->setOnTerminate([&](Vergleiche& ended) {
        outcome.complete = !ended.Abbrecher && ended.Ergebnis.fehler == 0;
        loop.quit();
    });
    const auto start = std::chrono::steady_clock::now();
    std::string failure;
    if (!run->Start(failure)) {
        std::fprintf(stderr, "progress_bench: %s\n", failure.c_str());
        return outcome;
    }
    loop.exec();
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Q_INIT_RESOURCE(resources);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir(QDir::tempPath() + "/tandrel-progress-bench-XXXXXX");
    const std::string root = dir.path().toStdString();
    setenv("TANDREL_HOME", (root + "/").c_str(), 1);
    const std::string von = root + "/von";
    const std::string nach = root + "/nach";
    bench::makeTree(von);
    const bench::Snapshot expected = bench::snapshot(von);

    std::vector<double> withWindow;
    std::vector<double> headless;
    std::printf("W1 with and without its progress window, %d rounds (offscreen)\n", rounds);
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            const bool window = (round + i) % 2 == 0;  // the order alternates
            bench::removeTree(nach);
            std::filesystem::create_directories(nach);
            const Outcome outcome = runOnce(von, nach, window);
            const std::string difference = bench::compare(expected, bench::snapshot(nach));
            std::printf("  round %d %-14s %7.3f s%s%s\n", round + 1,
                        window ? "with window" : "without", outcome.seconds,
                        outcome.complete ? "" : "  (not complete)",
                        difference.empty() ? "" : ("  (" + difference + ")").c_str());
            (window ? withWindow : headless).push_back(outcome.seconds);
        }
    }
    const double a = median(withWindow);
    const double b = median(headless);
    std::printf("median with window %.3f s, without %.3f s, ratio %.3f (target <= 1.05)\n", a, b,
                b > 0 ? a / b : 0.0);
    return 0;
}
