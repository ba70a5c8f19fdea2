// Ports on 127.0.0.1 for the servers that tests start.
#include "tests/servers/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace lexovar::test {

namespace {

sockaddr_in LoopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

// Binds a probe to port 0 so the system assigns a free port, and reads that port back with
// getsockname before closing the probe, since closing gives the port up. getsockname runs only if
// bind succeeded.
int FreeLoopbackPort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  close(probe);
  if (!bound) throw std::runtime_error("no free port on 127.0.0.1");
  return ntohs(address.sin_port);
}

// The caller owns the returned blocking socket and must close it; on a refused connection the
// socket is closed here and -1 is returned.
int ConnectToLoopback(int port) {
  const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = LoopbackAddress(port);
  if (connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return socketFd;
  close(socketFd);
  return -1;
}

// Opens a connection and closes it at once, so Start can poll this until the server accepts.
bool ListensOnLoopback(int port) {
  const int probe = ConnectToLoopback(port);
  if (probe < 0) return false;
  close(probe);
  return true;
}

}  // namespace lexovar::test
