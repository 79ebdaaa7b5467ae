#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jobs/sessionend.h"
#include "session/sessionclient.h"

namespace tandrel {

// The mechanisms this session offers, as chosen at start, and the way the program ends the
// session: the desktop's own manager first, logind last, never a spawned command.
class SessionLayer : public SessionEnd {
public:
    // Asks a desktop's session manager to end the session.
    using Ender = std::function<EndAnswer(SessionEndMode)>;

    explicit SessionLayer(SessionEvents events) : events_(std::move(events)) {}
    SessionLayer(const SessionLayer&) = delete;
    SessionLayer& operator=(const SessionLayer&) = delete;

    // What the clients are given; lives as long as the layer.
    SessionEvents& events() { return events_; }
    // A mechanism that announces the end of the session (the ones holding it first) or of
    // the machine (logind).
    void add(std::unique_ptr<SessionClient> client);
    // A way to end the session tried before the clients' own.
    void addEnder(Ender ender) { enders_.push_back(std::move(ender)); }

    // For the log and the About box: which mechanism holds logout and shutdown, or that none
    // does.
    std::string describe() const;
    // Takes or lets go of every client's inhibition or delay, once per change.
    void setHolding(bool holding);
    // Lets go of everything held, then asks the desktop's session manager; only where the
    // desktop has none, the clients in turn (XSMP, logind) until one takes it. A manager's
    // refusal stands: going round it would end the session behind the desktop's back.
    void endSession(SessionEndMode mode) override;

private:
    void log(int level, const std::string& text) const;

    SessionEvents events_;
    std::vector<std::unique_ptr<SessionClient>> clients_;
    std::vector<Ender> enders_;
    bool holding_ = false;
};

}  // namespace tandrel
