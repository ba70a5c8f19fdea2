// An ngIRCd server of the test's own on 127.0.0.1: a temporary configuration, pid file and MOTD,
// no DNS, ident or PAM, stopped when the object goes. No Qt: tests of any front end use it.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/test_support.h"

namespace lexovar::test {

class NgircdServer {
 public:
  static constexpr const char* kName = "irc.test";

  NgircdServer();  // writes the configuration; starts nothing
  ~NgircdServer();
  NgircdServer(const NgircdServer&) = delete;
  NgircdServer& operator=(const NgircdServer&) = delete;

  // Starts ngIRCd and waits until it listens; throws std::runtime_error when it does not.
  void Start();
  // Kills the server at once, as a crash or a dropped network would; Start brings it back.
  void Kill();
  void Stop();

  int Port() const { return FPort; }
  const std::string& Folder() const { return FFolder.Path(); }
  std::string Output() const;  // what the server wrote so far

 private:
  TemporaryFolder FFolder;
  int FPort = 0;
  pid_t FProcess = -1;
};

// Empty when ngIRCd is installed, else why an IRC test is skipped.
std::string MissingIrcServerReason();

// A plain IRC client on a socket, for the other side of a conversation: registers its nick,
// answers PING, and collects every line the server sends it.
class IrcPeer {
 public:
  // Connects and registers; throws std::runtime_error when the server does not welcome it.
  IrcPeer(int port, std::string nick);
  ~IrcPeer();
  IrcPeer(const IrcPeer&) = delete;
  IrcPeer& operator=(const IrcPeer&) = delete;

  void Send(const std::string& line);
  // Reads until a line received so far holds `text`, or the seconds pass; true when one does.
  bool WaitFor(const std::string& text, int seconds = 20);
  const std::string& Received() const { return FReceived; }

 private:
  void ReadFor(int milliseconds);

  int FSocket = -1;
  std::string FNick;
  std::string FReceived;
  std::string FPending;
};

}  // namespace lexovar::test
