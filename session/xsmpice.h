#pragma once

#include <X11/SM/SMlib.h>

#include <functional>
#include <string>

// The libSM/ICE side of the XSMP client: opening the connection, the properties that tell the
// manager how to start the program, and error handlers that never end the process.
namespace tandrel::xsmp {

// Told of protocol errors on one connection (German text; fatal: the connection is useless).
using ErrorSink = std::function<void(const std::string& text, bool fatal)>;

// Opens the connection with the given callbacks; nullptr with why when none is made.
SmcConn openConnection(const std::string& address, SmcCallbacks& callbacks, std::string& why);
// Protocol errors on conn go to sink until forgetErrors(conn).
void reportErrors(SmcConn conn, ErrorSink sink);
void forgetErrors(SmcConn conn);

// Restart and clone command [program], restart style "never", program and user.
void setProperties(SmcConn conn, const std::string& program);
std::string vendorOf(SmcConn conn);

}  // namespace tandrel::xsmp
