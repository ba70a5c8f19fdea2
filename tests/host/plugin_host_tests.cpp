// The host's answers to what the plug-in asks (29, 38), without a plug-in loaded.
#include <gtest/gtest.h>

#include "host/plugin_host.h"
#include "tests/support/test_support.h"

namespace lexovar::host {
namespace {

// The host writes its answer into the same record it was given, so the caller reads Answer and
// Arg3 from the copy returned. arg2 is passed as a pointer value, and nullptr becomes 0.
THostMessage Ask(PluginHost& host, intptr_t id, intptr_t arg1, const char16_t* arg2 = nullptr) {
  THostMessage message{id, arg1, reinterpret_cast<intptr_t>(arg2), 0, 0, 0};
  host.SendHostMessage(&message);
  return message;
}

// Answer holds the address of a null-terminated UTF-16 text; 0 means no answer and reads here as
// an empty string.
std::u16string AnswerText(const THostMessage& message) {
  return message.Answer != 0 ? std::u16string(reinterpret_cast<const char16_t*>(message.Answer)) : std::u16string();
}

TEST(PluginHostService, AnswersHostTextsInItsLanguage) {
  test::TemporaryFolder profile;
  PluginHost host{ProfilePaths(profile.Path())};
  const struct {
    intptr_t number;
    const char16_t* english;
    const char16_t* russian;
  } texts[] = {{4, u"English", u"Russian"}, {11, u"OK", u"ОК"}, {14, u"Cancel", u"Отмена"}, {42, u"Options", u"Настройки"}};
  for (const auto& text : texts) EXPECT_EQ(AnswerText(Ask(host, HostMessageId::HostText, text.number)), text.english);
  // The same numbers now answer in Russian, so the language is chosen at each ask and not when the
  // host is built.
  host.SetLanguage(HostLanguage::Russian);
  for (const auto& text : texts) EXPECT_EQ(AnswerText(Ask(host, HostMessageId::HostText, text.number)), text.russian);
  EXPECT_EQ(Ask(host, HostMessageId::HostText, 7).Answer, 0) << "a number the host does not know";
}

TEST(PluginHostService, FindsTheClickedContactByAccountTokenAndId) {
  test::TemporaryFolder profile;
  PluginHost host{ProfilePaths(profile.Path())};
  // Before SetAccounts, a find answers 0.
  EXPECT_EQ(Ask(host, HostMessageId::FindContact, 1, u"200").Answer, 0) << "no accounts yet";
  AccountList accounts;
  const intptr_t icq = accounts.Add(Account{u"ICQ", u"100", u"Me", {{u"200", u"Boris"}}, 0}).token;
  const intptr_t jabber = accounts.Add(Account{u"Jabber", u"me@example.org", u"Me", {}, 0}).token;
  // The tokens returned by Add are what FindContact's first argument names.
  host.SetAccounts(&accounts);

  const THostMessage found = Ask(host, HostMessageId::FindContact, icq, u"200");
  // Only the low byte of Answer is checked, with 1 for found; Arg3 then holds the address of a
  // TContactRecord.
  EXPECT_EQ(found.Answer & 0xFF, 1);
  ASSERT_NE(found.Arg3, 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const TContactRecord*>(found.Arg3)->Name), u"Boris");
  // The right id under another account, an id not in the list, or no id at all each answer 0.
  EXPECT_EQ(Ask(host, HostMessageId::FindContact, jabber, u"200").Answer, 0);
  EXPECT_EQ(Ask(host, HostMessageId::FindContact, icq, u"201").Answer, 0);
  EXPECT_EQ(Ask(host, HostMessageId::FindContact, icq, nullptr).Answer, 0);

  // Contacts kept elsewhere (the Jabber rosters) are asked for when the list has none.
  host.SetContactNameFinder([](intptr_t token, std::u16string_view id) -> std::optional<std::u16string> {
    // This finder knows one contact under token 99, so the other asks below still fall through to
    // 0.
    if (token == 99 && id == u"anna@example.org") return u"Anna";
    return std::nullopt;
  });
  const THostMessage roster = Ask(host, HostMessageId::FindContact, 99, u"anna@example.org");
  EXPECT_EQ(roster.Answer & 0xFF, 1);
  ASSERT_NE(roster.Arg3, 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const TContactRecord*>(roster.Arg3)->Name), u"Anna");
  EXPECT_EQ(Ask(host, HostMessageId::FindContact, 99, u"boris@example.org").Answer, 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const TContactRecord*>(Ask(host, HostMessageId::FindContact, icq, u"200").Arg3)->Name),
            u"Boris") << "the list comes first";
}

TEST(PluginHostService, GivesTheOptionsRecordOnlyToTheLoadedPlugin) {
  test::TemporaryFolder profile;
  PluginHost host{ProfilePaths(profile.Path())};
  // Without a loaded plug-in, no handle, not even 0, gets an options record.
  EXPECT_EQ(host.GetOptionsRecord(0), nullptr);
  EXPECT_EQ(host.GetOptionsRecord(12345), nullptr);
  EXPECT_THROW(host.Start(), std::runtime_error) << "no plug-in in an empty profile";
  EXPECT_FALSE(host.IsRunning());
}

}  // namespace
}  // namespace lexovar::host
