// A messenger killed with SIGKILL at random moments, some of them inside a save: every store file
// stays whole, the account and the total agree, and only what was not yet saved is lost.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "tests/purple/purple_client.h"
#include "tests/xmpp/prosody_server.h"

namespace lexovar::purple::test {
namespace {

constexpr int Sent = 0x0001;
const std::string Partner = "bob@localhost - bob@localhost";

// "Alpha" in a store file: 0 when the file was never written; -1 when it is torn.
int AlphaCount(const std::string& profile, const std::string& protocol, const std::string& key) {
  if (!std::filesystem::exists(profile + "Plugins/LexovarII/base/" + protocol + "/" + key + ".dat")) return 0;
  const auto counts = StoreCounts(profile, protocol, key);
  if (!counts) return -1;
  const auto alpha = counts->find("Alpha");
  return alpha == counts->end() ? 0 : alpha->second;
}

TEST(PurpleKillTest, KilledAtRandomMomentsLosesOnlyWhatWasNotSaved) {
  if (const std::string reason = xmpp::test::MissingServerReason(); !reason.empty()) GTEST_SKIP() << reason;
  xmpp::test::ProsodyServer server;
  server.AddUser("alice", "secret-a");
  server.Start();
  lexovar::test::TemporaryFolder profile;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  int atLeast = 0;  // what the saves the test saw finish hold
  int atMost = 0;   // what was counted
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    PurpleClient client(profile.Path(), server.Folder() + "localhost.crt");
    // The first save after a kill also finishes renames the killed one left half done.
    client.Save();
    const int saved = AlphaCount(profile.Path(), "Jabber", Partner);
    ASSERT_GE(saved, 0) << "a torn store file";
    EXPECT_EQ(AlphaCount(profile.Path(), "None", "_total"), saved);
    EXPECT_GE(saved, atLeast);
    EXPECT_LE(saved, atMost);
    atLeast = atMost = saved;

    std::size_t mark = client.Mark();
    client.Send({"jabber", "alice", "alice@localhost/desk", "secret-a", std::to_string(server.Port())});
    client.WaitFor([](const ReportLine& line) { return line[0] == "connected"; }, mark);
    const int messages = std::uniform_int_distribution<int>(1, 6)(random);
    for (int i = 0; i < messages; ++i) {
      mark = client.Mark();
      client.Send({"im", "alice", "bob@localhost", "Alpha beta"});
      client.WaitForWrite("alice", "Alpha beta", Sent, mark);
      ++atMost;
      if (random() % 2 == 0) {
        client.Save();
        atLeast = atMost;
      }
    }
    // A save and one more message, and the kill lands somewhere in or after them.
    client.Send({"save"});
    client.Send({"im", "alice", "bob@localhost", "Alpha beta"});
    ++atMost;
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
    client.KillHard();
  }
  PurpleClient client(profile.Path(), server.Folder() + "localhost.crt");
  client.Save();
  const int saved = AlphaCount(profile.Path(), "Jabber", Partner);
  EXPECT_EQ(AlphaCount(profile.Path(), "None", "_total"), saved);
  EXPECT_GE(saved, atLeast);
  EXPECT_LE(saved, atMost);
}

}  // namespace
}  // namespace lexovar::purple::test
