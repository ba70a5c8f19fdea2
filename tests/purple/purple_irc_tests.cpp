// lexovar-purple against an ngIRCd server of the test's own: IRC writes the user's own channel
// message and /me action locally (no echo from the server); a channel is a conference, a query a
// chat, both named within their server.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/purple/purple_client.h"
#include "tests/servers/ngircd_server.h"

namespace lexovar::purple::test {
namespace {

using Counts = std::map<std::string, int>;

constexpr int Sent = 0x0001;
constexpr int Received = 0x0002;

TEST(PurpleIrcTest, ChannelAndQueryMessagesAndActionsCountOnce) {
  if (const std::string reason = lexovar::test::MissingIrcServerReason(); !reason.empty()) GTEST_SKIP() << reason;
  lexovar::test::NgircdServer server;
  server.Start();
  lexovar::test::TemporaryFolder profile;
  PurpleClient client(profile.Path(), "");
  std::size_t mark = client.Mark();
  for (const std::string nick : {"alice", "bob"}) client.Send({"irc", nick, nick, std::to_string(server.Port())});
  for (const std::string nick : {"alice", "bob"})
    client.WaitFor([&](const ReportLine& line) { return line[0] == "connected" && line[1] == nick; }, mark);
  for (const std::string nick : {"alice", "bob"}) {
    mark = client.Mark();
    client.Send({"join", nick, "#lounge"});
    client.WaitFor([&](const ReportLine& line) { return line[0] == "joined" && line[1] == nick; }, mark);
  }

  mark = client.Mark();
  client.Send({"say", "alice", "#lounge", "Hello channel folks"});
  client.WaitForWrite("alice", "Hello channel folks", Sent, mark);
  client.WaitForWrite("bob", "Hello channel folks", Received, mark);
  // An action typed in the conversation goes through the protocol's own command.
  mark = client.Mark();
  client.Send({"command", "alice", "#lounge", "me waves happily"});
  client.WaitForWrite("alice", "waves happily", Sent, mark);
  client.WaitForWrite("bob", "waves happily", Received, mark);
  // An action without words has nothing to send or count.
  client.Send({"command", "alice", "#lounge", "me"});
  mark = client.Mark();
  client.Send({"im", "alice", "bob", "Private words here"});
  client.WaitForWrite("bob", "Private words here", Received, mark);
  mark = client.Mark();
  client.Send({"command", "alice", "bob", "me nods"});
  client.WaitForWrite("bob", "nods", Received, mark);
  client.Quit();

  const Counts channel{{"Hello", 1}, {"Channel", 1}, {"Folks", 1}, {"Waves", 1}, {"Happily", 1}};
  const Counts query{{"Private", 1}, {"Words", 1}, {"Here", 1}, {"Nods", 1}};
  EXPECT_EQ(StoreCounts(profile.Path(), "Conference", "#lounge@127.0.0.1").value_or(Counts{}), channel);
  EXPECT_EQ(StoreCounts(profile.Path(), "IRC", "bob@127.0.0.1 - bob").value_or(Counts{}), query);
  Counts total = channel;
  total.insert(query.begin(), query.end());
  EXPECT_EQ(StoreCounts(profile.Path(), "None", "_total").value_or(Counts{}), total);
}

}  // namespace
}  // namespace lexovar::purple::test
