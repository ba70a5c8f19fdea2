// Ports on 127.0.0.1 for the servers that tests start.
#pragma once

namespace lexovar::test {

// A port the system hands out for the asking, free once the asking socket is closed; throws
// std::runtime_error when there is none.
int FreeLoopbackPort();
// True when something accepts connections on the port.
bool ListensOnLoopback(int port);
// A connected TCP socket to the port, or -1.
int ConnectToLoopback(int port);

}  // namespace lexovar::test
