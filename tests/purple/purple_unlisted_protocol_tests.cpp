// lexovar-purple on a protocol that no table knows (the test client's own, which connects at once
// and takes every message as sent): its messages count under Other, keyed with the protocol's id;
// a "/me" with no words counts nothing.
#include <gtest/gtest.h>

#include <cmds.h>

#include <map>
#include <string>

#include "tests/purple/purple_client.h"

namespace lexovar::purple::test {
namespace {

using Counts = std::map<std::string, int>;

constexpr int Sent = 0x0001;

TEST(PurpleUnlistedProtocolTest, MessagesCountUnderOtherAndABareActionCountsNothing) {
  lexovar::test::TemporaryFolder profile;
  PurpleClient client(profile.Path(), "");
  std::size_t mark = client.Mark();
  client.Send({"unlisted", "alice", "alice"});
  client.WaitFor([](const ReportLine& line) { return line[0] == "connected" && line[1] == "alice"; }, mark);
  client.Send({"buddy", "alice", "bob", "Bob"});

  mark = client.Mark();
  client.Send({"im", "alice", "bob", "Hello <b>there</b>"});
  client.WaitForWrite("alice", "Hello <b>there</b>", Sent, mark);
  // Sent as text, as a messenger sends a command it does not know.
  mark = client.Mark();
  client.Send({"im", "alice", "bob", "/me"});
  client.WaitForWrite("alice", "/me", Sent, mark);
  // Typed as the command: libpurple answers that it lacks its words, as without the plug-in.
  mark = client.Mark();
  client.Send({"command", "alice", "bob", "me"});
  const ReportLine refused = client.WaitFor([](const ReportLine& line) { return line[0] == "command-failed"; }, mark);
  EXPECT_EQ(refused.back(), std::to_string(PURPLE_CMD_STATUS_WRONG_ARGS)) << client.Transcript();
  mark = client.Mark();
  client.Send({"im", "alice", "bob", "/me waves"});
  client.WaitForWrite("alice", "/me waves", Sent, mark);
  client.Quit();

  const Counts words{{"Hello", 1}, {"There", 1}, {"Waves", 1}};
  EXPECT_EQ(StoreCounts(profile.Path(), "Other", "bob (prpl-lexovar-test) - Bob").value_or(Counts{}), words)
      << client.Transcript();
  EXPECT_EQ(StoreCounts(profile.Path(), "None", "_total").value_or(Counts{}), words);
}

}  // namespace
}  // namespace lexovar::purple::test
