#pragma once
// The ports nginx is to listen on, checked before it starts, so that a port
// in use or an address not of this machine is reported at once and port 0
// becomes a free port that the ready line can name.
#include <string>

namespace lumora::serve {

// Binds address:port as nginx will (SO_REUSEADDR; IPv6 only for an IPv6
// address) and lets it go again. Returns the port bound (a free one for 0),
// or -1 when it cannot be bound. address is numeric.
int checkListenPort(const std::string& address, int port);

// The address and port as an nginx listen address: "127.0.0.1:8443", "[::1]:8443".
std::string listenAddress(const std::string& address, int port);

}  // namespace lumora::serve
