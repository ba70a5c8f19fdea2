// The once-rule on event orders that the servers of the other tests do not produce: a protocol
// that writes the message locally and gets the echo too, one that writes a direct message only
// when the server confirms it, and the names of protocols.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <conversation.h>

#include "messengers/purple/own_message_rule.h"
#include "messengers/purple/purple_accounts.h"

namespace lexovar::purple {
namespace {

// One libpurple event in a conversation: a send started ("start"), finished with its text ("sent"),
// or a message written with flags and text ("write").
struct TEvent {
  std::string Kind;
  int Flags = 0;
  std::string Text;
};

int CountedWrites(const std::vector<TEvent>& events, bool otherDevices = false) {
  TOwnMessageRule rule(otherDevices);
  int conversation = 0;
  int counted = 0;
  for (const TEvent& event : events) {
    if (event.Kind == "start") rule.SendStarted(&conversation);
    if (event.Kind == "sent") rule.SendFinished(&conversation, event.Text);
    if (event.Kind == "write") counted += rule.ShouldCount(&conversation, event.Flags, event.Text) ? 1 : 0;
  }
  return counted;
}

constexpr int Send = PURPLE_MESSAGE_SEND;

TEST(OwnMessageRule, CountsEachSendOnceWhateverTheProtocolWrites) {
  const struct {
    const char* name;
    std::vector<TEvent> events;
    int counted;
  } cases[] = {
      {"written locally and sent back by the server",
       {{"start"}, {"write", Send, "hi there"}, {"sent", 0, "hi there"}, {"write", Send, "hi there"}}, 1},
      {"written only when the server confirms, with other markup and spacing",
       {{"start"}, {"sent", 0, "hi  there\n"}, {"write", Send, " hi there"}}, 1},
      {"two sends of one text, both confirmed", {{"start"}, {"sent", 0, "ok"}, {"start"}, {"sent", 0, "ok"},
                                                  {"write", Send, "ok"}, {"write", Send, "ok"}, {"write", Send, "ok"}}, 2},
      {"an auto-reply and an error written during the send", {{"start"}, {"write", Send | PURPLE_MESSAGE_AUTO_RESP, "away"},
                                                               {"write", Send | PURPLE_MESSAGE_ERROR, "failed"}, {"sent", 0, "x"}}, 0},
      {"a refused send, then another device's message", {{"start"}, {"sent", 0, "late"}, {"write", Send | PURPLE_MESSAGE_REMOTE_SEND, "other"}}, 0},
      {"the echo lost with the connection, replayed with the room's history, twice",
       {{"start"}, {"sent", 0, "still here"}, {"write", Send | PURPLE_MESSAGE_DELAYED, "still here"},
        {"write", Send | PURPLE_MESSAGE_DELAYED, "still here"}}, 1},
      {"a received message", {{"write", PURPLE_MESSAGE_RECV, "hello"}}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CountedWrites(c.events), c.counted) << c.name;
}

TEST(OwnMessageRule, OtherDevicesCountOnlyWhenAskedAndNeverTheirHistory) {
  const std::vector<TEvent> remote{{"write", Send | PURPLE_MESSAGE_REMOTE_SEND, "from my phone"}, {"write", Send, "carbon"},
                                   {"write", Send | PURPLE_MESSAGE_DELAYED, "old"}};
  EXPECT_EQ(CountedWrites(remote, false), 0);
  EXPECT_EQ(CountedWrites(remote, true), 2);
}

TEST(PurpleAccounts, ProtocolNames) {
  const struct {
    const char* id;
    const char* user;
    const char* server;
    std::u16string name;
  } cases[] = {
      {"prpl-jabber", "me@example.org/home", "", u"Jabber"},
      {"prpl-jabber", "me@GMail.com/home", "", u"Google Talk"},
      {"prpl-jabber", "me@example.com", "talk.google.com", u"Google Talk"},
      {"prpl-irc", "me@irc.libera.chat", "", u"IRC"},
      {"prpl-eionrobb-discord", "me", "", u"Discord"},
      {"prpl-simple", "me@sip.example", "", u"None"},
  };
  for (const auto& c : cases) EXPECT_EQ(StoreProtocolName(c.id, c.user, c.server), c.name) << c.id << " " << c.user;
}

}  // namespace
}  // namespace lexovar::purple
