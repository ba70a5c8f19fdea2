// The once-rule on event orders that the servers of the other tests do not produce: a protocol
// that writes the message locally and gets the echo too, one that writes a direct message only
// when the server confirms it; the protocols and keys that messages count under.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <conversation.h>

#include "messengers/purple/own_message_rule.h"
#include "messengers/purple/purple_accounts.h"
#include "platform/utf.h"
#include "plugin/live/live_counting.h"
#include "plugin/store/protocols.h"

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

// Every protocol counts somewhere: a known one under its store protocol, any other under Other
// with its id in the key, so that partners of two such protocols stay apart; every key is a store
// file name as it is.
TEST(PurpleAccounts, ProtocolsAndAccountKeys) {
  const struct {
    const char* id;
    const char* user;
    const char* server;
    const char* partner;
    std::u16string account;
  } cases[] = {
      {"prpl-jabber", "me@example.org/home", "", "bob@example.org", u"Jabber/bob@example.org - Bob"},
      {"prpl-jabber", "me@GMail.com/home", "", "bob@gmail.com", u"Google Talk/bob@gmail.com - Bob"},
      {"prpl-jabber", "me@example.com", "talk.google.com", "bob@example.com", u"Google Talk/bob@example.com - Bob"},
      {"prpl-irc", "me@irc.libera.chat", "", "bob@irc.libera.chat", u"IRC/bob@irc.libera.chat - Bob"},
      {"prpl-mra", "me@mail.ru", "", "bob@mail.ru", u"Mail.ru Agent/bob@mail.ru - Bob"},
      {"prpl-eionrobb-discord", "me", "", "1234", u"Discord/1234 - Bob"},
      {"prpl-gg", "1000", "", "2000", u"Gadu-Gadu/2000 - Bob"},
      {"prpl-novell", "me", "gw.example", "bob", u"GroupWise/bob - Bob"},
      {"prpl-simple", "me@sip.example", "", "sip:bob@sip.example", u"SIMPLE/sipbob@sip.example - Bob"},
      {"prpl-zephyr", "me", "", "bob@ATHENA.MIT.EDU", u"Zephyr/bob@ATHENA.MIT.EDU - Bob"},
      {"prpl-bonjour", "me", "", "bob@laptop", u"Bonjour/bob@laptop - Bob"},
      {"prpl-meanwhile", "me", "st.example", "uid=bob", u"Sametime/uid=bob - Bob"},
      {"prpl-eionrobb-rocketchat", "me|chat.example", "", "bob", u"Rocket.Chat/bob - Bob"},
      {"prpl-sipe", "me@example.com", "", "sip:bob@example.com", u"Skype for Business/sipbob@example.com - Bob"},
      {"prpl-mm-sms", "modem", "", "+15551234", u"SMS/+15551234 - Bob"},
      {"prpl-matrix", "@me:example.org", "", "@bob:example.org", u"Matrix/@bobexample.org - Bob"},
      {"prpl-eionrobb-mattermost", "me|team.example", "", "bob", u"Mattermost/bob - Bob"},
      {"prpl-steam-mobile", "me", "", "76561198000000000", u"Steam/76561198000000000 - Bob"},
      {"prpl-tox", "me", "", "bob", u"Other/bob (prpl-tox) - Bob"},
      {"prpl-line", "me", "", "bob", u"Other/bob (prpl-line) - Bob"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.user);
    const TStoreChat chat = StoreChat(c.id, c.user, c.server, c.partner);
    EXPECT_NE(ProtocolNumber(chat.Protocol), 0);
    const TSentMessage message{.Protocol = chat.Protocol, .AccountId = Utf8ToUtf16Replacing(chat.PartnerId), .AccountName = u"Bob"};
    EXPECT_EQ(TLiveCounting::AccountName(message), c.account);
  }
}

TEST(PurpleAccounts, SaidTextLeavesOutTheActionMark) {
  const std::pair<const char*, const char*> cases[] = {
      {"/me waves", "waves"}, {"/ME waves", "waves"}, {"/me", ""}, {"/me ", ""}, {"<b>/me</b>", ""},
      {"/meow", "/meow"},     {"say /me", "say /me"}, {"a &amp; b", "a & b"},
  };
  for (const auto& [html, said] : cases) EXPECT_EQ(SaidText(html), said) << html;
}

}  // namespace
}  // namespace lexovar::purple
