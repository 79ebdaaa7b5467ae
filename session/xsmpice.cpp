/*
 * Wraps the libSM and libICE calls the XSMP client needs, and replaces the libraries' process-wide
 * error handlers. Those handlers know only the connection, so a map leads from it to the sink set
 * with reportErrors(); forgetErrors() must remove the entry before the connection or the sink's
 * owner goes.
 */
#include "session/xsmpice.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace tandrel::xsmp {

namespace {

std::map<IceConn, ErrorSink>& sinks() {
    static std::map<IceConn, ErrorSink> all;
    return all;
}

void tellSink(IceConn ice, int errorClass, int severity) {
    auto found = sinks().find(ice);
    if (found == sinks().end()) return;
    // IceCanContinue alone leaves the connection usable; every other severity is passed on as
    // fatal.
    const bool fatal = severity != IceCanContinue;
    // Copied: the sink may forget the connection while it runs.
    ErrorSink sink = found->second;
    sink("Sitzung: XSMP-Protokollfehler " + std::to_string(errorClass) +
             (fatal ? " (Verbindung unbrauchbar)" : ""),
         fatal);
}

// libICE's own handlers end the process; a lost or confused manager must not end the
// program. The loss itself is seen where the messages are processed.
void ignoreIoError(IceConn) {}

void iceError(IceConn ice, Bool, int, unsigned long, int errorClass, int severity, IcePointer) {
    tellSink(ice, errorClass, severity);
}

void smcError(SmcConn conn, Bool, int, unsigned long, int errorClass, int severity, SmPointer) {
    tellSink(SmcGetIceConnection(conn), errorClass, severity);
}

void installHandlers() {
    // The handlers belong to the process, not to a connection, so once is enough.
    static std::once_flag once;
    std::call_once(once, [] {
        IceSetIOErrorHandler(ignoreIoError);
        IceSetErrorHandler(iceError);
        SmcSetErrorHandler(smcError);
    });
}

std::string userName() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
    return std::to_string(getuid());
}

struct Value {
    std::string text;
    // Points into text without copying, so the Value must neither move nor change until the
    // properties are sent.
    SmPropValue value() { return SmPropValue{static_cast<int>(text.size()), text.data()}; }
};

struct Property {
    std::string name;
    std::string type;
    std::vector<Value> values;
    std::vector<SmPropValue> raw;
    SmProp prop{};

    // Gathers the raw pointers once all values are in place. To be called once per Property: a
    // second call would append the values again.
    SmProp* finish() {
        for (Value& v : values) raw.push_back(v.value());
        prop = SmProp{name.data(), type.data(), static_cast<int>(raw.size()), raw.data()};
        return &prop;
    }
};

}  // namespace

SmcConn openConnection(const std::string& address, SmcCallbacks& callbacks, std::string& why) {
    installHandlers();
    const unsigned long mask = SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                               SmcShutdownCancelledProcMask;
    std::string networkIds = address;
    char* clientId = nullptr;
    char error[256] = {};
    // No previous id: the program does not restore sessions, so it never has one.
    SmcConn conn = SmcOpenConnection(networkIds.data(), nullptr, SmProtoMajor, SmProtoMinor, mask,
                                     &callbacks, nullptr, &clientId, sizeof error - 1, error);
    // libSM allocates the id for the caller; it is not needed here, and freeing null does nothing.
    std::free(clientId);
    if (!conn)
        why = "XSMP: keine Verbindung zur Sitzungsverwaltung unter " + address +
              (error[0] ? " (" + std::string(error) + ")" : std::string());
    return conn;
}

// A second call for the same connection replaces the earlier sink.
void reportErrors(SmcConn conn, ErrorSink sink) {
    sinks()[SmcGetIceConnection(conn)] = std::move(sink);
}

void forgetErrors(SmcConn conn) {
    sinks().erase(SmcGetIceConnection(conn));
}

void setProperties(SmcConn conn, const std::string& program) {
    char never = SmRestartNever;
    std::vector<Property> props{
        {SmProgram, SmARRAY8, {{program}}},
        {SmUserID, SmARRAY8, {{userName()}}},
        {SmRestartCommand, SmLISTofARRAY8, {{program}}},
        {SmCloneCommand, SmLISTofARRAY8, {{program}}},
        {SmRestartStyleHint, SmCARD8, {{std::string(1, never)}}},
    };
    // These pointers lead into props, which therefore must not grow from here until the send.
    std::vector<SmProp*> list;
    for (Property& p : props) list.push_back(p.finish());
    SmcSetProperties(conn, static_cast<int>(list.size()), list.data());
}

std::string vendorOf(SmcConn conn) {
    char* vendor = SmcVendor(conn);
    std::string text = vendor ? vendor : "";
    // The caller owns SmcVendor()'s string, so it is freed after copying.
    std::free(vendor);
    return text;
}

}  // namespace tandrel::xsmp
