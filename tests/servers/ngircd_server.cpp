// An ngIRCd server of the test's own on 127.0.0.1, and a plain IRC peer.
#include "tests/servers/ngircd_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/servers/loopback.h"

namespace lexovar::test {

namespace {

using Clock = std::chrono::steady_clock;

// Tries the four folders in order and returns the first executable path; an empty string means
// none was found.
std::string FoundProgram(const char* name) {
  for (const char* folder : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
    const std::string path = std::string(folder) + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

}  // namespace

// An empty reason means ngircd was found.
std::string MissingIrcServerReason() { return FoundProgram("ngircd").empty() ? "ngircd is not installed" : ""; }

// The port is chosen once, here, and the configuration is written into the server's folder. Start
// reads both each time, so after Kill a second Start brings the server back on the same port.
NgircdServer::NgircdServer() : FPort(FreeLoopbackPort()) {
  const std::string& dir = Folder();
  // Started as root, ngIRCd would switch to its own user: it is told to stay who started it.
  WriteBytes(dir + "ngircd.conf",
             "[Global]\n"
             "Name = " + std::string(kName) + "\n"
             "Info = Lexovar test server\n"
             "Listen = 127.0.0.1\n"
             "Ports = " + std::to_string(FPort) + "\n"
             "PidFile = " + dir + "ngircd.pid\n"
             "MotdPhrase = Lexovar test server\n"
             "ServerUID = " + std::to_string(getuid()) + "\n"
             "ServerGID = " + std::to_string(getgid()) + "\n"
             "[Limits]\n"
             "MaxConnectionsIP = 0\n"
             "PingTimeout = 300\n"
             "PongTimeout = 60\n"
             "[Options]\n"
             "DNS = no\n"
             "Ident = no\n"
             "PAM = no\n"
             "ConnectIPv6 = no\n");
}

NgircdServer::~NgircdServer() { Stop(); }

// The configuration path, output path and argv are all built before fork, so the child only
// redirects its output and execs.
void NgircdServer::Start() {
  const std::string program = FoundProgram("ngircd");
  const std::string config = Folder() + "ngircd.conf";
  const std::string output = Folder() + "ngircd.out";
  const char* argv[] = {program.c_str(), "--nodaemon", "--config", config.c_str(), nullptr};
  FProcess = fork();
  if (FProcess == 0) {
    // A test that crashes must not leave its server running.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Appending keeps the output of earlier runs across restarts.
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    execv(argv[0], const_cast<char* const*>(argv));
    // Reached only when execv fails; the parent then sees the child exit through waitpid and
    // throws.
    _exit(127);
  }
  if (FProcess < 0) throw std::runtime_error("cannot start ngircd");
  // Polls every 20 ms. It gives up when 20 seconds pass or the child has exited, and puts ngircd's
  // output in the error.
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!ListensOnLoopback(FPort)) {
    int status = 0;
    if (Clock::now() > deadline || waitpid(FProcess, &status, WNOHANG) == FProcess) {
      // Reset before throwing, so Stop and Kill then do nothing.
      FProcess = -1;
      throw std::runtime_error("ngircd did not start: " + Output());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A non-positive FProcess means there is no server to signal. The blocking waitpid reaps the child
// before the handle is cleared.
void NgircdServer::Kill() {
  if (FProcess <= 0) return;
  ::kill(FProcess, SIGKILL);
  waitpid(FProcess, nullptr, 0);
  FProcess = -1;
}

// Asks for a clean exit with SIGTERM and checks every 20 ms for up to 10 seconds, then falls back
// to Kill.
void NgircdServer::Stop() {
  if (FProcess <= 0) return;
  ::kill(FProcess, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (waitpid(FProcess, nullptr, WNOHANG) == 0) {
    if (Clock::now() > deadline) return Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  FProcess = -1;
}

std::string NgircdServer::Output() const {
  return std::filesystem::exists(Folder() + "ngircd.out") ? ReadBytes(Folder() + "ngircd.out") : std::string();
}

// Registers with NICK and USER, then waits for the 001 reply naming this nick. On failure it
// throws with everything received so far.
IrcPeer::IrcPeer(int port, std::string nick) : FSocket(ConnectToLoopback(port)), FNick(std::move(nick)) {
  if (FSocket < 0) throw std::runtime_error("cannot connect to the IRC server");
  Send("NICK " + FNick);
  Send("USER " + FNick + " 0 * :" + FNick);
  if (!WaitFor(" 001 " + FNick)) throw std::runtime_error("the IRC server did not welcome " + FNick + ": " + FReceived);
}

IrcPeer::~IrcPeer() {
  if (FSocket >= 0) close(FSocket);
}

// Loops because send may write only part of the line. MSG_NOSIGNAL turns a closed connection into
// an error here instead of SIGPIPE.
void IrcPeer::Send(const std::string& line) {
  const std::string bytes = line + "\r\n";
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t written = ::send(FSocket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (written <= 0) throw std::runtime_error("the IRC server closed the connection");
    sent += static_cast<size_t>(written);
  }
}

// Reads at most one chunk per call. Only complete CRLF lines are taken, and a partial tail waits
// in FPending. A PING is answered with the same argument, e.g. "PING :x" gets "PONG :x", so the
// server keeps the peer connected.
void IrcPeer::ReadFor(int milliseconds) {
  pollfd ready{FSocket, POLLIN, 0};
  if (poll(&ready, 1, milliseconds) <= 0) return;
  char buffer[4096];
  const ssize_t read = ::recv(FSocket, buffer, sizeof buffer, 0);
  if (read <= 0) return;
  FPending.append(buffer, static_cast<size_t>(read));
  for (size_t end = FPending.find("\r\n"); end != std::string::npos; end = FPending.find("\r\n")) {
    const std::string line = FPending.substr(0, end);
    FPending.erase(0, end + 2);
    if (line.starts_with("PING ")) Send("PONG " + line.substr(5));
    FReceived += line + "\n";
  }
}

// Searches everything received, old lines included, so text already seen matches at once.
// Otherwise it reads in 100 ms slices until the deadline.
bool IrcPeer::WaitFor(const std::string& text, int seconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (FReceived.find(text) == std::string::npos) {
    if (Clock::now() > deadline) return false;
    ReadFor(100);
  }
  return true;
}

}  // namespace lexovar::test
