/*
 * Checks how SessionLayer combines several session mechanisms, and that termination signals reach
 * the Qt event loop. The layer's tests need no bus: RecordingClient writes each request it gets
 * into one shared list, and the log callback and the desktop's ender add to the same list.
 * Comparing that list checks both what was asked and in which order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>

#include "session/sessionlayer.h"
#include "session/terminationsignals.h"

namespace tandrel {
namespace {

using ::testing::ElementsAre;

// A mechanism that writes what it is asked into a shared record.
class RecordingClient : public SessionClient {
public:
    // The record is kept by reference, so it must outlive the client; ends is the answer
    // requestEnd() will give.
    RecordingClient(std::string name, HoldReach reach, bool ends, std::vector<std::string>& record)
        : name_(std::move(name)), reach_(reach), ends_(ends), record_(record) {}
    std::string name() const override { return name_; }
    HoldReach reach() const override { return reach_; }
    void setHolding(bool holding) override {
        record_.push_back(name_ + (holding ? " hält" : " lässt los"));
    }
    bool requestEnd(SessionEndMode mode) override {
        record_.push_back(name_ + " beendet " + std::to_string(static_cast<int>(mode)));
        return ends_;
    }

private:
    std::string name_;
    HoldReach reach_;
    bool ends_;
    std::vector<std::string>& record_;
};

class SessionLayerTest : public ::testing::Test {
protected:
    SessionLayerTest()
        : layer({.queryEnd = {},
                 .endNow = {},
                 .wokeUp = {},
                 .log = [this](int level, const std::string& text) {
                     record.push_back("(" + std::to_string(level) + ")" + text);
                 }}) {}
    void add(const std::string& name, HoldReach reach, bool ends = false) {
        layer.add(std::make_unique<RecordingClient>(name, reach, ends, record));
    }
    // Declared before layer, whose clients and log callback write to it, so it is built first and
    // destroyed last.
    std::vector<std::string> record;
    SessionLayer layer;
};

TEST_F(SessionLayerTest, SaysWhichMechanismHoldsTheEndOrThatNoneDoes) {
    struct Case {
        std::vector<std::pair<std::string, HoldReach>> clients;
        std::string text;
    };
    // A client that Holds covers logging out and shutting down within the session; a Bounded one
    // covers only a shutdown from outside it, and only for a time. So logind alone leaves logging
    // out unheld, and a Holds client alone gets no added clause about the outside.
    const Case cases[] = {
        {{}, "Abmelden und Herunterfahren können in dieser Sitzung nicht aufgehalten werden"},
        {{{"logind (höchstens 5 s)", HoldReach::Bounded}},
         "Abmelden kann in dieser Sitzung nicht aufgehalten werden; Herunterfahren außerhalb "
         "der Sitzung über logind (höchstens 5 s), nur begrenzt"},
        {{{"XSMP (xsm)", HoldReach::Holds}, {"logind (höchstens 5 s)", HoldReach::Bounded}},
         "Abmelden und Herunterfahren werden aufgehalten über XSMP (xsm); Herunterfahren "
         "außerhalb der Sitzung über logind (höchstens 5 s), nur begrenzt"},
        {{{"GNOME-Sitzungsverwaltung", HoldReach::Holds}},
         "Abmelden und Herunterfahren werden aufgehalten über GNOME-Sitzungsverwaltung"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Clients add up in a layer, so each case gets its own.
        SessionLayer fresh({});
        for (const auto& [name, reach] : c.clients)
            fresh.add(std::make_unique<RecordingClient>(name, reach, false, record));
        fresh.add(nullptr);  // a mechanism the session does not offer
        EXPECT_EQ(fresh.describe(), c.text);
    }
}

TEST_F(SessionLayerTest, HoldingReachesEveryClientOncePerChange) {
    add("a", HoldReach::Holds);
    add("b", HoldReach::Bounded);
    // The layer forwards changes only. Of the four calls here the first and third repeat the
    // current state, leaving one "hält" and one "lässt los" for each client.
    layer.setHolding(false);  // not held yet: nothing to let go
    layer.setHolding(true);
    layer.setHolding(true);
    layer.setHolding(false);
    EXPECT_THAT(record, ElementsAre("a hält", "b hält", "a lässt los", "b lässt los"));
}

// A desktop's manager that takes or refuses the request has the last word; the clients
// (XSMP, logind last) are asked only where the desktop has no manager.
TEST_F(SessionLayerTest, EndingLetsGoFirstThenAsksTheDesktopThenTheClientsInTurn) {
    struct Case {
        EndAnswer desktop;
        bool firstClientTakes;
        bool secondClientTakes;
        std::vector<std::string> record;
    };
    // Taken and Refused give the same record: either answer stops the search, even though both
    // clients would accept. With NoManager the clients are asked in the order added until one
    // accepts, and the level 1 message appears only when none does. The 2 is the number of
    // SessionEndMode::Abmelden.
    const Case cases[] = {
        {EndAnswer::Taken, true, true, {"a lässt los", "b lässt los", "desktop 2"}},
        {EndAnswer::Refused, true, true, {"a lässt los", "b lässt los", "desktop 2"}},
        {EndAnswer::NoManager,
         true,
         true,
         {"a lässt los", "b lässt los", "desktop 2", "a beendet 2"}},
        {EndAnswer::NoManager,
         false,
         true,
         {"a lässt los", "b lässt los", "desktop 2", "a beendet 2", "b beendet 2"}},
        {EndAnswer::NoManager,
         false,
         false,
         {"a lässt los", "b lässt los", "desktop 2", "a beendet 2", "b beendet 2",
          "(1)Sitzung: Abmelden nicht möglich, keine Sitzungsverwaltung nimmt es an"}},
    };
    for (const Case& c : cases) {
        record.clear();
        SessionLayer fresh({.queryEnd = {},
                            .endNow = {},
                            .wokeUp = {},
                            .log = [this](int level, const std::string& text) {
                                record.push_back("(" + std::to_string(level) + ")" + text);
                            }});
        fresh.add(
            std::make_unique<RecordingClient>("a", HoldReach::Holds, c.firstClientTakes, record));
        fresh.add(std::make_unique<RecordingClient>("logind", HoldReach::Bounded,
                                                    c.secondClientTakes, record));
        fresh.addEnder([&](SessionEndMode mode) {
            record.push_back("desktop " + std::to_string(static_cast<int>(mode)));
            return c.desktop;
        });
        // Without a hold in place endSession() would have nothing to let go, and the "lässt los"
        // lines would be missing. The lines from taking the hold are then cleared.
        fresh.setHolding(true);
        record.clear();
        fresh.endSession(SessionEndMode::Abmelden);
        // The second client is named "logind" but the expected lists call it "b", so "logind lässt
        // los" is rewritten to "b lässt los" before comparing.
        for (std::string& line : record)
            if (line.starts_with("logind")) line.replace(0, 6, "b");
        EXPECT_EQ(record, c.record);
    }
}

TEST(TerminationSignalsTest, ATerminationSignalReachesTheEventLoop) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    for (const int sent : {SIGTERM, SIGHUP}) {
        std::vector<int> received;
        // The callback is run from the event loop, not from within the signal handler, which is
        // why it may append to a vector. Declared after received, the watch is destroyed before
        // the list it writes to.
        TerminationSignals watch([&](int signal) { received.push_back(signal); });
        // raise() returns only after the handler has run, so the signal is already noted when the
        // wait begins.
        ASSERT_EQ(raise(sent), 0);  // the process lives on: the signal is only noted
        QElapsedTimer waited;
        // The loop below polls for at most 10 s, so a signal that never gets through fails the
        // comparison instead of hanging the test.
        waited.start();
        while (received.empty() && waited.elapsed() < 10000) app.processEvents();
        EXPECT_THAT(received, ElementsAre(sent));
    }
}

}  // namespace
}  // namespace tandrel
