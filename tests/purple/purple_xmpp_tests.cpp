// lexovar-purple in a libpurple messenger against a Prosody server of the test's own: every
// message the user sends counts once, whatever libpurple writes around it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/purple/purple_client.h"
#include "tests/xmpp/prosody_server.h"

namespace lexovar::purple::test {
namespace {

using lexovar::xmpp::test::ProsodyServer;
using Counts = std::map<std::string, int>;

constexpr int Sent = 0x0001;
constexpr int Received = 0x0002;
constexpr int Delayed = 0x0400;
const std::string Room = "lounge@conference.localhost";

class PurpleXmppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = xmpp::test::MissingServerReason(); !reason.empty()) GTEST_SKIP() << reason;
    Server.AddUser("alice", "secret-a");
    Server.AddUser("bob", "secret-b");
    Server.Start();
  }

  std::string Certificate() const { return Server.Folder() + "localhost.crt"; }

  void SignIn(PurpleClient& client, const std::string& name, const std::string& jid, const std::string& password) {
    const std::size_t mark = client.Mark();
    client.Send({"jabber", name, jid, password, std::to_string(Server.Port())});
    WaitConnected(client, name, mark);
  }

  static void WaitConnected(PurpleClient& client, const std::string& name, std::size_t from) {
    client.WaitFor([&](const ReportLine& line) { return line.size() == 2 && line[0] == "connected" && line[1] == name; }, from);
  }

  static void Join(PurpleClient& client, const std::string& name, const std::string& nick) {
    const std::size_t mark = client.Mark();
    client.Send({"join", name, Room + "/" + nick});
    client.WaitFor([&](const ReportLine& line) { return line[0] == "joined" && line[1] == name; }, mark);
  }

  // Says `text` in the room as `speaker` and waits until `listener` has it and the room has sent
  // it back to the speaker.
  static void SayInRoom(PurpleClient& client, const std::string& speaker, const std::string& listener, const std::string& text) {
    const std::size_t mark = client.Mark();
    client.Send({"say", speaker, Room, text});
    client.WaitForWrite(listener, text, Received, mark);
    client.WaitForWrite(speaker, text, Sent, mark);
  }

  Counts Store(const std::string& protocol, const std::string& key) const {
    return StoreCounts(Profile.Path(), protocol, key).value_or(Counts{{"(missing or torn)", 0}});
  }

  ProsodyServer Server;
  lexovar::test::TemporaryFolder Profile;
};

TEST_F(PurpleXmppTest, EachSentMessageCountsOnceThroughEchoFailureAndReconnect) {
  PurpleClient client(Profile.Path(), Certificate());
  SignIn(client, "alice", "alice@localhost/desk", "secret-a");
  SignIn(client, "bob", "bob@localhost/desk", "secret-b");
  client.Send({"buddy", "alice", "bob@localhost", "Bobby"});

  // Direct messages both ways; the receiving side counts nothing.
  std::size_t mark = client.Mark();
  client.Send({"im", "alice", "bob@localhost", "Greetings <b>neighbour</b> &amp; friend"});
  client.WaitForWrite("bob", "Greetings", Received, mark);
  mark = client.Mark();
  client.Send({"im", "bob", "alice@localhost", "Morning sunshine"});
  client.WaitForWrite("alice", "Morning sunshine", Received, mark);

  // A room with both: XMPP sends each message back to its sender, written as sent.
  Join(client, "alice", "Alice");
  Join(client, "bob", "Bob");
  SayInRoom(client, "alice", "bob", "Meeting tomorrow");
  SayInRoom(client, "bob", "alice", "Sounds fine");
  // The messenger's /me goes as a message that starts with "/me ".
  SayInRoom(client, "alice", "bob", "/me stretches");

  // Said after leaving the room: libpurple reports it sent, yet no room has it.
  mark = client.Mark();
  client.Send({"leave", "alice", Room});
  client.WaitFor([](const ReportLine& line) { return line[0] == "left" && line[1] == "alice"; }, mark);
  client.Send({"say", "alice", Room, "Never delivered"});
  // Back in the room, its history is replayed: Alice's earlier message comes again, delayed.
  mark = client.Mark();
  Join(client, "alice", "Alice");
  client.WaitForWrite("alice", "Meeting tomorrow", Sent | Delayed, mark);

  client.Save();
  const Counts bobChat{{"Greetings", 1}, {"Neighbour", 1}, {"Friend", 1}};
  const Counts aliceChat{{"Morning", 1}, {"Sunshine", 1}};
  Counts room{{"Meeting", 1}, {"Tomorrow", 1}, {"Sounds", 1}, {"Fine", 1}, {"Stretches", 1}};
  EXPECT_EQ(Store("Jabber", "bob@localhost - Bobby"), bobChat);
  EXPECT_EQ(Store("Jabber", "alice@localhost - alice@localhost"), aliceChat);
  EXPECT_EQ(Store("Conference", Room), room);

  // The server goes down and comes back: the accounts sign in again, nothing is counted twice.
  mark = client.Mark();
  Server.Kill();
  client.WaitFor([](const ReportLine& line) { return line[0] == "disconnected" && line[1] == "alice"; }, mark);
  client.WaitFor([](const ReportLine& line) { return line[0] == "disconnected" && line[1] == "bob"; }, mark);
  Server.Start();
  mark = client.Mark();
  client.Send({"connect", "alice"});
  client.Send({"connect", "bob"});
  WaitConnected(client, "alice", mark);
  WaitConnected(client, "bob", mark);
  Join(client, "alice", "Alice");
  Join(client, "bob", "Bob");
  SayInRoom(client, "alice", "bob", "After reconnect");
  mark = client.Mark();
  client.Send({"im", "alice", "bob@localhost", "Still friend"});
  client.WaitForWrite("bob", "Still friend", Received, mark);
  client.Quit();  // the plug-in saves as libpurple unloads it

  room["After"] = 1;
  room["Reconnect"] = 1;
  EXPECT_EQ(Store("Conference", Room), room);
  EXPECT_EQ(Store("Jabber", "bob@localhost - Bobby"), (Counts{{"Greetings", 1}, {"Neighbour", 1}, {"Friend", 2}, {"Still", 1}}));
  const Counts total = Store("None", "_total");
  EXPECT_EQ(total.at("Friend"), 2);
  EXPECT_EQ(total.at("Meeting"), 1);
  EXPECT_EQ(total.count("Never"), 0u);
  int words = 0;
  for (const auto& [word, count] : total) words += count;
  EXPECT_EQ(words, 14);
}

// The profile named in the preferences changes while the messenger runs: what was counted goes
// into the old one, what follows into the new one.
TEST_F(PurpleXmppTest, ChangingTheProfileSavesTheOldOneAndCountsIntoTheNew) {
  lexovar::test::TemporaryFolder secondProfile;
  PurpleClient client(Profile.Path(), Certificate());
  SignIn(client, "alice", "alice@localhost/desk", "secret-a");
  for (const auto& [profile, text] : {std::pair{Profile.Path(), "First words"}, std::pair{secondProfile.Path(), "Second words"}}) {
    client.Send({"profile", profile});
    const std::size_t mark = client.Mark();
    client.Send({"im", "alice", "bob@localhost", text});
    client.WaitForWrite("alice", text, Sent, mark);
  }
  client.Quit();
  EXPECT_EQ(StoreCounts(Profile.Path(), "None", "_total").value_or(Counts{}), (Counts{{"First", 1}, {"Words", 1}}));
  EXPECT_EQ(StoreCounts(secondProfile.Path(), "None", "_total").value_or(Counts{}), (Counts{{"Second", 1}, {"Words", 1}}));
}

// The same account signed in on a second device, in the room under the same nick: what that
// device says comes back written as sent here too. It is counted here only when the user asks.
TEST_F(PurpleXmppTest, MessagesFromAnotherDeviceCountOnlyWhenAsked) {
  lexovar::test::TemporaryFolder phoneProfile;
  PurpleClient phone(phoneProfile.Path(), Certificate());
  SignIn(phone, "phone", "alice@localhost/phone", "secret-a");
  Join(phone, "phone", "Alice");
  for (const bool countOtherDevices : {false, true}) {
    SCOPED_TRACE(countOtherDevices);
    lexovar::test::TemporaryFolder profile;
    PurpleClient desk(profile.Path(), Certificate(), countOtherDevices);
    SignIn(desk, "desk", "alice@localhost/desk", "secret-a");
    Join(desk, "desk", "Alice");
    const std::string text = countOtherDevices ? "Typed elsewhere again" : "Typed elsewhere";
    const std::size_t mark = desk.Mark();
    phone.Send({"say", "phone", Room, text});
    desk.WaitForWrite("desk", text, Sent, mark);
    desk.Quit();
    const Counts expected = countOtherDevices ? Counts{{"Typed", 1}, {"Elsewhere", 1}, {"Again", 1}} : Counts{};
    EXPECT_EQ(StoreCounts(profile.Path(), "Conference", Room).value_or(Counts{}), expected);
  }
}

}  // namespace
}  // namespace lexovar::purple::test
