// A stand-in XSMP session manager for the tests, on libSM's manager side. Reads commands on
// stdin, one a line, and reports what its clients send on stdout, one event a line:
//   save TYPE SHUTDOWN STYLE  -> SaveYourself (TYPE 0 global, 1 local, 2 both; STYLE 0 none,
//                                1 errors, 2 any)
//   refuse                    -> the next interaction request is answered by ShutdownCancelled
//   die | cancelled | sync    -> Die, ShutdownCancelled, "sync" once all sent before is read
//   vanish                    -> ends at once, as a crashed manager would
// Events: "address IDS", "register", "prop NAME VALUE[|VALUE]", "interact-request DIALOG",
// "interact-done CANCEL", "save-done SUCCESS", "request-save TYPE SHUTDOWN STYLE FAST GLOBAL",
// "close", "lost". A cancelled interaction is answered by ShutdownCancelled, as managers do.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The accepted ICE connections that main() and drainConnections() poll. A connection must leave
// this list when it is closed, or its dead descriptor would be polled again.
std::vector<IceConn> connections;
// The client that registered last, to which the commands go. It is null before the first
// registration and again once that client has closed or been lost.
SmsConn client = nullptr;
// Holds for one interaction request only; interactRequest() clears it when it is used.
bool refuseInteraction = false;

void say(const std::string& line) {
    std::cout << line << std::endl;  // flushed: the test reads as it goes
}

// The previous ID belongs to this callback and is freed unread: each client gets a new ID, even if
// it asks to resume an old one.
Status registerClient(SmsConn conn, SmPointer, char* previousId) {
    std::free(previousId);
    client = conn;
    say("register");
    return SmsRegisterClientReply(conn, SmsGenerateClientID(conn));
}

// Interaction is granted at once, without a queue, as the tests run one client at a time. A
// refusal sends ShutdownCancelled in place of the grant.
void interactRequest(SmsConn conn, SmPointer, int dialogType) {
    say("interact-request " + std::to_string(dialogType));
    if (refuseInteraction) {
        refuseInteraction = false;
        SmsShutdownCancelled(conn);
        return;
    }
    SmsInteract(conn);
}

// With 1 the client wants the shutdown called off and gets ShutdownCancelled. With 0 nothing is
// sent, and the client goes on to its save-done.
void interactDone(SmsConn conn, SmPointer, Bool cancel) {
    say("interact-done " + std::to_string(cancel));
    if (cancel) SmsShutdownCancelled(conn);
}

// Only reported. The save-yourself that a real manager would send in reply comes from the test
// through "save", so a test can also leave a request unanswered.
void saveYourselfRequest(SmsConn, SmPointer, int type, Bool shutdown, int style, Bool fast,
                         Bool global) {
    std::ostringstream line;
    line << "request-save " << type << ' ' << shutdown << ' ' << style << ' ' << fast << ' '
         << global;
    say(line.str());
}

// Granted at once, since there are no other clients whose first phase would have to finish before.
void phase2Request(SmsConn conn, SmPointer) {
    SmsSaveYourselfPhase2(conn);
}

// Nothing follows on its own. Whether the session ends or is called off is up to the test, through
// "die" or "cancelled".
void saveYourselfDone(SmsConn, SmPointer, Bool success) {
    say("save-done " + std::to_string(success));
}

// Harmless for a connection that is no longer listed, which matters because closeConnection() and
// processConnection() can both call it for the same one.
void forget(IceConn ice) {
    std::erase(connections, ice);
}

// The order matters: the ICE connection is fetched while conn is still valid, because SmsCleanUp
// frees conn, and the connection itself is closed last. With shutdown negotiation off,
// IceCloseConnection does not ask the other side first.
void closeConnection(SmsConn conn, SmPointer, int count, char** reasons) {
    say("close");
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(conn);
    if (conn == client) client = nullptr;
    SmsCleanUp(conn);
    forget(ice);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
}

// Turns a property into one line of text. Several values are joined by '|', so a command with the
// arguments a and b reads "a|b".
std::string propertyValue(const SmProp& prop) {
    std::string text;
    for (int i = 0; i < prop.num_vals; ++i) {
        if (i) text += '|';
        const auto* bytes = static_cast<const char*>(prop.vals[i].value);
        // A CARD8 is a single raw byte and is printed as a number. Other values are taken by their
        // length, as they need not end in a null byte.
        if (std::strcmp(prop.type, SmCARD8) == 0)
            text += std::to_string(static_cast<unsigned char>(bytes[0]));
        else
            text.append(bytes, prop.vals[i].length);
    }
    return text;
}

// The callback owns the array and each property in it, so a property is reported first, then
// freed, and the array goes last.
void setProperties(SmsConn, SmPointer, int count, SmProp** props) {
    for (int i = 0; i < count; ++i) {
        say(std::string("prop ") + props[i]->name + ' ' + propertyValue(*props[i]));
        SmFreeProperty(props[i]);
    }
    std::free(props);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn conn, SmPointer) {
    SmsReturnProperties(conn, 0, nullptr);
}

// Accepts each client by returning 1. A callback takes effect only if its bit is in the mask, so a
// new one has to be added in both places.
Status newClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = phase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    return 1;
}

// Every local client is let in; the tests make no ICE authority entries.
Bool anyHost(char*) {
    return True;
}

// libICE's default handler ends the process. Returning instead lets IceProcessMessages report the
// error, and processConnection() then cleans up.
void ignoreIoError(IceConn) {}

// Handles one message. A connection reported as closed is already gone and is only dropped from
// the list, whereas after an I/O error it still has to be closed here, with the session part
// cleaned up before the ICE connection below it.
void processConnection(IceConn ice) {
    const IceProcessMessagesStatus status = IceProcessMessages(ice, nullptr, nullptr);
    if (status == IceProcessMessagesConnectionClosed) forget(ice);
    if (status != IceProcessMessagesIOError) return;
    say("lost");
    if (client && SmsGetIceConnection(client) == ice) {
        SmsCleanUp(client);
        client = nullptr;
    }
    forget(ice);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
}

// Reads whatever the clients have sent so far, without waiting.
void drainConnections() {
    // Each pass reads one message from each connection that has data, so the loop runs until a
    // poll with no timeout finds nothing more.
    bool more = true;
    while (more) {
        more = false;
        std::vector<pollfd> fds;
        for (IceConn ice : connections) fds.push_back({IceConnectionNumber(ice), POLLIN, 0});
        if (fds.empty() || poll(fds.data(), fds.size(), 0) <= 0) return;
        // Collected before any is processed: processConnection() can erase from connections, after
        // which the positions in fds would no longer match.
        std::vector<IceConn> ready;
        for (size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents) ready.push_back(connections[i]);
        for (IceConn ice : ready) processConnection(ice);
        more = !ready.empty();
    }
}

// "vanish", "sync" and "refuse" work without a client. The rest need a registered one and are
// otherwise answered by "no-client".
void command(const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    // No destructors or exit handlers run and no closing message is sent; the client just sees its
    // socket end.
    if (verb == "vanish") std::_Exit(0);
    if (verb == "sync") {
        // Draining first puts the events of all messages that have already arrived ahead of the
        // "sync" line.
        drainConnections();
        say("sync");
        return;
    }
    if (verb == "refuse") {
        refuseInteraction = true;
        return;
    }
    if (!client) {
        say("no-client");
        return;
    }
    if (verb == "save") {
        int type = 0, shutdown = 0, style = 0;
        in >> type >> shutdown >> style;
        SmsSaveYourself(client, type, shutdown, style, False);
    } else if (verb == "die") {
        SmsDie(client);
    } else if (verb == "cancelled") {
        SmsShutdownCancelled(client);
    }
}

}  // namespace

int main() {
    IceSetIOErrorHandler(ignoreIoError);
    // Zeroed, and passed with one byte less than its size, so the text always ends in a null byte.
    char error[256] = {};
    if (!SmsInitialize("TandrelStandin", "1.0", newClient, nullptr, anyHost, sizeof error - 1,
                       error)) {
        std::cerr << "SmsInitialize: " << error << '\n';
        return 1;
    }
    const std::string port = "tandrel-test-" + std::to_string(getpid());
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForWellKnownConnections(const_cast<char*>(port.c_str()), &count, &listeners,
                                          sizeof error - 1, error)) {
        std::cerr << "IceListenForWellKnownConnections: " << error << '\n';
        return 1;
    }
    for (int i = 0; i < count; ++i) IceSetHostBasedAuthProc(listeners[i], anyHost);
    char* ids = IceComposeNetworkIdList(count, listeners);
    // Printed only once the listeners exist, so whoever reads the line can connect at once.
    say(std::string("address ") + ids);
    std::free(ids);

    std::string pending;
    for (;;) {
        // The order is relied on below: index 0 is stdin, 1 to count are the listeners, and the
        // connections follow.
        std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
        for (int i = 0; i < count; ++i)
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        for (IceConn ice : connections) fds.push_back({IceConnectionNumber(ice), POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        for (int i = 0; i < count; ++i) {
            if (!fds[1 + i].revents) continue;
            // Accepting does not finish the ICE setup. That takes further messages, so the
            // connection is listed at once for drainConnections() to read them.
            IceAcceptStatus status;
            if (IceConn ice = IceAcceptConnection(listeners[i], &status))
                connections.push_back(ice);
        }
        // Client messages are read before commands, so a registration that has already arrived is
        // known to the commands of the same turn.
        drainConnections();
        if (!fds[0].revents) continue;
        char buffer[512];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) break;  // the test is gone
        pending.append(buffer, got);
        // One read may bring several commands or part of one. "refuse\nsave 2 1 2\n" runs two, and
        // an unfinished tail stays in pending for the next read.
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            command(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    IceFreeListenObjs(count, listeners);
    return 0;
}
