// Which lines that WeeChat prints count, and into which account.
#include <gtest/gtest.h>

#include "messengers/weechat/own_line.h"

namespace lexovar::weechat {
namespace {

// Each case has a label for SCOPED_TRACE, the printed line and whether OwnMessage should give a
// message. Account and Text are compared only when it should, so cases that do not count leave
// them at their defaults.
struct TLineCase {
  const char* What;
  TPrintedLine Line;
  bool Counts;
  const char16_t* Account = u"";
  const char16_t* Text = u"";
};

// Every case shares the same fixed first, third and fifth fields and the same time, so a case
// differs only in buffer type, channel, tags, prefix and message. The time comes back as UnixTime
// at the check below.
TPrintedLine Line(std::string_view type, std::string_view channel, std::vector<std::string_view> tags,
                  std::string_view prefix, std::string_view message) {
  return {"irc", type, "libera", channel, "alice", std::move(tags), prefix, message, 1700000000};
}

TEST(OwnLine, CountsTheUsersOwnChannelAndQueryLinesAndNothingElse) {
  // Each tag set changes one thing from `own`: `action` adds irc_action, `ctcp` adds irc_ctcp and
  // has no nick tag, `backlog` carries logger_backlog, `notice` is irc_notice, and `other` carries
  // another nick with notify_message.
  const std::vector<std::string_view> own{"irc_privmsg", "self_msg", "notify_none", "no_highlight", "nick_alice", "log1"};
  const std::vector<std::string_view> action{"irc_privmsg", "irc_action", "self_msg", "nick_alice", "log1"};
  const std::vector<std::string_view> ctcp{"irc_privmsg", "irc_ctcp", "self_msg", "log1"};
  const std::vector<std::string_view> backlog{"irc_privmsg", "self_msg", "nick_alice", "logger_backlog"};
  const std::vector<std::string_view> notice{"irc_notice", "self_msg", "nick_alice"};
  const std::vector<std::string_view> other{"irc_privmsg", "notify_message", "nick_bob", "log1"};
  // An action must start with the own nick as a whole word. "alice waves" counts with the nick
  // stripped, giving "waves". "alicia waves" does not count, and neither does a bare "alice".
  // Channel and query accounts are named in two different ways.
  const TLineCase cases[] = {
      {"channel line", Line("channel", "#rust", own, "@alice", "hi all"), true, u"Conference/#rust@libera", u"hi all"},
      {"query line", Line("private", "bob", own, "alice", "hi bob"), true, u"IRC/bob@libera - bob", u"hi bob"},
      {"action", Line("channel", "#rust", action, "*", "alice waves"), true, u"Conference/#rust@libera", u"waves"},
      {"someone else's action", Line("channel", "#rust", action, "*", "alicia waves"), false},
      {"action without words", Line("channel", "#rust", action, "*", "alice"), false},
      {"someone else's line", Line("channel", "#rust", other, "bob", "hi"), false},
      {"CTCP", Line("private", "bob", ctcp, "alice", "VERSION"), false},
      {"line from the log", Line("channel", "#rust", backlog, "alice", "old"), false},
      {"notice", Line("channel", "#rust", notice, "alice", "note"), false},
      {"query with a service", Line("private", "NickServ", own, "alice", "identify secret"), false},
      {"/msg to a service shown in a channel", Line("channel", "#rust", own, "MSG(NickServ)", "identify secret"), false},
      {"server buffer", Line("server", "", own, "alice", "x"), false},
  };
  for (const TLineCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::optional<TSentMessage> message = OwnMessage(c.Line);
    // ASSERT stops the whole test at the first case whose counting is wrong, and the scoped trace
    // names that case.
    ASSERT_EQ(message.has_value(), c.Counts);
    if (!message) continue;
    EXPECT_EQ(TLiveCounting::AccountName(*message), c.Account);
    EXPECT_EQ(message->Text, c.Text);
    EXPECT_EQ(message->UnixTime, 1700000000);
  }
  // The first field is "relay" instead of "irc". Even with the own tags and prefix, such a line
  // gives no message.
  EXPECT_FALSE(OwnMessage({"relay", "channel", "libera", "#rust", "alice", own, "alice", "hi", 0})) << "another plug-in's buffer";
}

// These are the same account names AccountName gives for counted lines above. Server and core
// buffers give nullopt, just as their lines count nowhere.
TEST(OwnLine, BufferAccountNamesTheAccountItsLinesCountInto) {
  EXPECT_EQ(BufferAccount("irc", "channel", "libera", "#rust"), u"Conference/#rust@libera");
  EXPECT_EQ(BufferAccount("irc", "private", "libera", "bob"), u"IRC/bob@libera - bob");
  EXPECT_EQ(BufferAccount("irc", "server", "libera", ""), std::nullopt);
  EXPECT_EQ(BufferAccount("core", "", "", ""), std::nullopt);
}

}  // namespace
}  // namespace lexovar::weechat
