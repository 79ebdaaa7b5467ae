// Qt before libSM/ICE: their macros (Bool, Status) break Qt's headers.
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstdlib>

#include "session/xsmpclient.h"
#include "session/xsmpice.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

namespace tandrel {

namespace {

// XSMP has no answer to a request to end the session, and some managers (xsm) ignore it: when
// no save-yourself follows within this time, the log says so.
constexpr std::chrono::seconds kRequestPatience{10};

// One registration with an XSMP manager. Every libSM callback runs inside processMessages();
// what ends the connection waits until libICE has left it.
class XsmpClient final : public SessionClient {
public:
    explicit XsmpClient(SessionEvents& events);
    ~XsmpClient() override { closeConnection(); }

    bool open(const std::string& address, const std::string& program, std::string& why);

    std::string name() const override { return "XSMP (" + vendor_ + ")"; }
    HoldReach reach() const override { return HoldReach::Holds; }
    void setHolding(bool holding) override;
    bool requestEnd(SessionEndMode mode) override;

private:
    // Where the answer to the manager's save-yourself stands. AwaitingInteract: permission to ask
    // the user was requested, and interact() will answer. DoneDeferred: the answer is held back
    // until setHolding(false). In Idle no answer is owed.
    enum class Phase { Idle, AwaitingInteract, DoneDeferred };

    // libSM takes plain function pointers, so these static functions turn the pointer given in
    // open() back into the client. The client must therefore stay at one address while connected.
    static void onSaveYourself(SmcConn, SmPointer self, int saveType, Bool shutdown,
                               int interactStyle, Bool fast);
    static void onInteract(SmcConn, SmPointer self);
    static void onDie(SmcConn, SmPointer self);
    static void onSaveComplete(SmcConn, SmPointer) {}
    static void onShutdownCancelled(SmcConn, SmPointer self);

    void processMessages();
    void saveYourself(int saveType, bool shutdown, int interactStyle);
    void queryWithoutCancel();
    void interact();
    void shutdownCancelled();
    void saveYourselfDone();
    void connectionLost();
    void closeConnection();

    SessionEvents& events_;
    SmcConn conn_ = nullptr;
    std::string program_;
    std::string vendor_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer requestUnanswered_;
    Phase phase_ = Phase::Idle;
    // dieReceived_ and broken_ are set from inside libICE's processing and acted on by
    // processMessages() afterwards. cancelledByUs_ lasts from a refusal in interact() until the
    // manager's cancel message comes back.
    bool dieReceived_ = false;
    bool cancelledByUs_ = false;
    bool broken_ = false;
};

XsmpClient::XsmpClient(SessionEvents& events) : events_(events) {
    requestUnanswered_.setSingleShot(true);
    requestUnanswered_.setInterval(kRequestPatience);
    // The timer is a member, so the connection ends with the client and the captured this cannot
    // dangle.
    QObject::connect(&requestUnanswered_, &QTimer::timeout, [this] {
        events_.log(1, "Sitzung: die XSMP-Sitzungsverwaltung " + vendor_ +
                           " hat auf die Bitte abzumelden nicht reagiert");
    });
}

bool XsmpClient::open(const std::string& address, const std::string& program, std::string& why) {
    SmcCallbacks callbacks{};
    callbacks.save_yourself = {onSaveYourself, this};
    callbacks.die = {onDie, this};
    callbacks.save_complete = {onSaveComplete, this};
    callbacks.shutdown_cancelled = {onShutdownCancelled, this};
    conn_ = xsmp::openConnection(address, callbacks, why);
    if (!conn_) return false;
    program_ = program;
    vendor_ = xsmp::vendorOf(conn_);
    // The sink captures this and is stored outside the client, so forgetErrors() must run before
    // the client goes. A fatal error is only noted here, because closing now would free the
    // connection under libICE's feet.
    xsmp::reportErrors(conn_, [this](const std::string& text, bool fatal) {
        events_.log(1, text);
        broken_ = broken_ || fatal;
    });
    xsmp::setProperties(conn_, program_);
    const int fd = IceConnectionNumber(SmcGetIceConnection(conn_));
    // libICE does not read by itself: the event loop watches its socket and starts
    // processMessages() when data is there.
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { processMessages(); });
    events_.log(4, "Sitzung: bei der XSMP-Sitzungsverwaltung " + vendor_ + " angemeldet");
    return true;
}

void XsmpClient::processMessages() {
    if (!conn_) return;
    const IceProcessMessagesStatus status =
        IceProcessMessages(SmcGetIceConnection(conn_), nullptr, nullptr);
    if (status == IceProcessMessagesConnectionClosed) {
        // libICE has freed the connection already: nothing left to close.
        xsmp::forgetErrors(conn_);
        conn_ = nullptr;
    }
    // After a closed connection conn_ is null, so connectionLost() only stops the timer and the
    // notifier; after an I/O error or a fatal protocol error it closes the connection as well.
    if (status != IceProcessMessagesSuccess || broken_) {
        connectionLost();
        return;
    }
    if (!dieReceived_) return;
    closeConnection();
    events_.endNow();  // last: the program may end and destroy this client
}

void XsmpClient::onSaveYourself(SmcConn, SmPointer self, int saveType, Bool shutdown,
                                int interactStyle, Bool) {
    static_cast<XsmpClient*>(self)->saveYourself(saveType, shutdown, interactStyle);
}

void XsmpClient::onInteract(SmcConn, SmPointer self) {
    static_cast<XsmpClient*>(self)->interact();
}

void XsmpClient::onDie(SmcConn, SmPointer self) {
    auto* client = static_cast<XsmpClient*>(self);
    client->events_.log(4, "Sitzung: die Sitzungsverwaltung beendet das Programm");
    client->dieReceived_ = true;
}

void XsmpClient::onShutdownCancelled(SmcConn, SmPointer self) {
    static_cast<XsmpClient*>(self)->shutdownCancelled();
}

// Sorts the manager's request into three cases. A save without shutdown is answered at once; a
// shutdown without interaction goes to queryWithoutCancel(); any other asks for permission to
// interact, and interact() decides later.
void XsmpClient::saveYourself(int saveType, bool shutdown, int interactStyle) {
    events_.log(9, "Sitzung: XSMP SaveYourself (Art " + std::to_string(saveType) + ", Ende " +
                       (shutdown ? "ja" : "nein") + ", Rückfrage " + std::to_string(interactStyle) +
                       ")");
    xsmp::setProperties(conn_, program_);
    // The end asked for in requestEnd() has come back as a shutdown, so the manager did react. A
    // mere checkpoint leaves the timer running.
    if (shutdown) requestUnanswered_.stop();
    if (!shutdown) {  // a checkpoint: nothing to hold
        saveYourselfDone();
        return;
    }
    if (interactStyle == SmInteractStyleNone) {
        queryWithoutCancel();
        return;
    }
    // A manager that allows interaction only for errors would not accept a normal dialog, so the
    // request is made as an error dialog then.
    const int dialog = interactStyle == SmInteractStyleErrors ? SmDialogError : SmDialogNormal;
    // If the request cannot be made, interact() will never be called; answering at once keeps the
    // manager from waiting for nothing.
    if (!SmcInteractRequest(conn_, dialog, onInteract, this)) {
        saveYourselfDone();
        return;
    }
    phase_ = Phase::AwaitingInteract;
}

// The manager lets no client cancel: the end can only be kept back by a late "done", as
// long as the manager's patience lasts.
void XsmpClient::queryWithoutCancel() {
    if (events_.queryEnd(HoldReach::Bounded)) {
        saveYourselfDone();
        return;
    }
    events_.log(4,
                "Sitzung: die Sitzungsverwaltung lässt keinen Abbruch zu; das Ende wird nur "
                "verzögert, bis die Läufe fertig sind");
    phase_ = Phase::DoneDeferred;
}

void XsmpClient::interact() {
    // A cancel may have arrived first and already sent the answer; a second one must not follow.
    if (phase_ != Phase::AwaitingInteract) return;
    const bool ok = events_.queryEnd(HoldReach::Holds);
    cancelledByUs_ = !ok;
    // The last argument asks for the shutdown to be cancelled, hence the inversion. When
    // queryEnd() says false, cancelledByUs_ is true and True is sent; the manager's cancel message
    // then finds the flag set, and endCancelled stays silent.
    SmcInteractDone(conn_, ok ? False : True);
    saveYourselfDone();
}

void XsmpClient::shutdownCancelled() {
    if (phase_ == Phase::AwaitingInteract)
        events_.log(4, "Sitzung: die Sitzungsverwaltung ließ keine Rückfrage zu");
    events_.log(4, "Sitzung: die Sitzungsverwaltung hat das Ende abgebrochen");
    // The echo of our own cancel changes nothing; another's means the session goes on.
    if (!cancelledByUs_ && events_.endCancelled) events_.endCancelled();
    cancelledByUs_ = false;
    // A save-yourself still open, waiting for interaction or deferred, needs its answer even
    // though the end is off. After our own cancel the phase is Idle already and nothing is sent
    // twice.
    if (phase_ != Phase::Idle) saveYourselfDone();
}

// The one place that answers a save-yourself. The phase is reset even without a connection, so
// that a later setHolding(false) does not try again.
void XsmpClient::saveYourselfDone() {
    phase_ = Phase::Idle;
    if (conn_) SmcSaveYourselfDone(conn_, True);
}

// Nothing to do for true: XSMP has no inhibition to take in advance, so a running job is asked
// about only when the manager announces the end. False releases a deferred answer.
void XsmpClient::setHolding(bool holding) {
    if (!holding && phase_ == Phase::DoneDeferred) saveYourselfDone();
}

bool XsmpClient::requestEnd(SessionEndMode mode) {
    // XSMP can only end the session; powering off is left to those who can say it.
    if (mode != SessionEndMode::Abmelden) return false;
    if (!conn_) {
        events_.log(1,
                    "Sitzung: keine Verbindung zur XSMP-Sitzungsverwaltung, Abmelden nicht "
                    "möglich");
        return false;
    }
    // The shutdown is requested for the whole session, not for this client alone, and each client
    // may interact. This program gets a save-yourself from it too. True therefore means only that
    // the request was sent; the timer watches for the reaction.
    SmcRequestSaveYourself(conn_, SmSaveBoth, True, SmInteractStyleAny, False, True);
    requestUnanswered_.start();
    return true;
}

void XsmpClient::connectionLost() {
    events_.log(1, "Sitzung: Verbindung zur XSMP-Sitzungsverwaltung verloren");
    closeConnection();
}

// May run repeatedly: each step checks what is left. The notifier is switched off before its
// socket is closed, and the sink is forgotten while conn_ can still give the key it is stored
// under.
void XsmpClient::closeConnection() {
    requestUnanswered_.stop();
    if (notifier_) {  // often called from the notifier's own signal: deleted once that returned
        notifier_->setEnabled(false);
        notifier_.release()->deleteLater();
    }
    if (!conn_) return;
    xsmp::forgetErrors(conn_);
    SmcCloseConnection(conn_, 0, nullptr);
    conn_ = nullptr;
    phase_ = Phase::Idle;
}

}  // namespace

std::string takeSessionManagerAddress() {
    const char* value = std::getenv("SESSION_MANAGER");
    // Copied before the variable is removed, since the pointer from getenv() need not survive
    // that.
    std::string address = value ? value : "";
    ::unsetenv("SESSION_MANAGER");
    return address;
}

std::unique_ptr<SessionClient> connectXsmp(const std::string& address,
                                           const std::string& restartProgram, SessionEvents& events,
                                           std::string& why) {
    if (address.empty()) {
        why = "XSMP: keine Sitzungsverwaltung (SESSION_MANAGER nicht gesetzt)";
        return nullptr;
    }
    auto client = std::make_unique<XsmpClient>(events);
    // On failure open() has filled why and left conn_ null, so destroying the client closes
    // nothing.
    if (!client->open(address, restartProgram, why)) return nullptr;
    return client;
}

}  // namespace tandrel
