/*
 * Spreads the program's wishes over the mechanisms added at start and words what they can do.
 * setHolding() passes changes on to the clients, while endSession() tries the enders and then the
 * clients, both in the order they were added.
 */
#include "session/sessionlayer.h"

namespace tandrel {
namespace {

// Indexed by the value of SessionEndMode in endSession(), so the order must match that enum.
const char* const kModeWords[] = {"Herunterfahren", "Neustart", "Abmelden"};

std::string reachWords(const SessionClient& client) {
    switch (client.reach()) {
        case HoldReach::Holds:
            return client.name();
        case HoldReach::Bounded:
            return client.name() + ", nur begrenzt";
        case HoldReach::None:
            return client.name() + ", ohne Aufschub";
    }
    return client.name();
}

}  // namespace

void SessionLayer::add(std::unique_ptr<SessionClient> client) {
    if (client) clients_.push_back(std::move(client));
}

std::string SessionLayer::describe() const {
    std::string holds;
    std::string bounded;
    for (const auto& client : clients_) {
        // Bounded and None share the second list. With A holding and B bounded the text ends
        // "aufgehalten über A; Herunterfahren außerhalb der Sitzung über B, nur begrenzt".
        std::string& list = client->reach() == HoldReach::Holds ? holds : bounded;
        list += (list.empty() ? "" : ", ") + reachWords(*client);
    }
    if (holds.empty() && bounded.empty())
        return "Abmelden und Herunterfahren können in dieser Sitzung nicht aufgehalten werden";
    std::string text = holds.empty()
                           ? "Abmelden kann in dieser Sitzung nicht aufgehalten werden"
                           : "Abmelden und Herunterfahren werden aufgehalten über " + holds;
    if (!bounded.empty()) text += "; Herunterfahren außerhalb der Sitzung über " + bounded;
    return text;
}

void SessionLayer::setHolding(bool holding) {
    // Only changes are passed on, so a client added while holding_ is true hears nothing until the
    // next change.
    if (holding == holding_) return;
    holding_ = holding;
    for (const auto& client : clients_) client->setHolding(holding);
}

// What the program holds would keep back its own request, so it goes first.
void SessionLayer::endSession(SessionEndMode mode) {
    setHolding(false);
    for (const Ender& ender : enders_)
        if (ender(mode) != EndAnswer::NoManager) return;
    for (const auto& client : clients_)
        if (client->requestEnd(mode)) return;
    log(1, std::string("Sitzung: ") + kModeWords[static_cast<int>(mode)] +
               " nicht möglich, keine Sitzungsverwaltung nimmt es an");
}

void SessionLayer::log(int level, const std::string& text) const {
    if (events_.log) events_.log(level, text);
}

}  // namespace tandrel
