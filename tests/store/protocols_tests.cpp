// The protocol tables and the file-name rule of account keys.
#include <gtest/gtest.h>

#include <set>

#include "platform/files.h"
#include "plugin/common/error_log.h"
#include "plugin/store/protocols.h"
#include "plugin/store/word_store.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

class ProtocolsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetErrorLogPath(FFolder.Path() + "Errors.log"); }
  void TearDown() override { SetErrorLogPath(""); }
  std::string Log() const {
    return FileExists(FFolder.Path() + "Errors.log") ? test::ReadBytes(FFolder.Path() + "Errors.log") : "";
  }
  test::TemporaryFolder FFolder;
};

TEST_F(ProtocolsTest, KnownNamesGiveTheirNumbers) {
  // "Mail.ru Agent" and "Agent" both give 4, and no known name writes to the log.
  const std::pair<std::u16string_view, uint8_t> cases[] = {
      {u"None", 0}, {u"QIP", 1},        {u"ICQ", 2},          {u"Jabber", 3},     {u"Mail.ru Agent", 4},
      {u"Agent", 4}, {u"IRC", 5},       {u"Conference", 6},   {u"Live Journal", 7}, {u"Google Talk", 8}};
  for (const auto& [name, number] : cases) EXPECT_EQ(ProtocolNumber(name), number) << ::testing::PrintToString(std::u16string(name));
  EXPECT_EQ(Log(), "");
}

TEST_F(ProtocolsTest, UnknownNamesAreLoggedVerbatimAndGiveZero) {
  // Names are matched case-sensitively, so "icq" is unknown. Percent signs must reach the log
  // verbatim rather than acting as format directives, and an empty name is logged as "".
  EXPECT_EQ(ProtocolNumber(u"icq"), 0);
  EXPECT_EQ(ProtocolNumber(u"50% %s %d"), 0);
  EXPECT_EQ(ProtocolNumber(u""), 0);
  std::string log = Log();
  EXPECT_NE(log.find(": Using the unsupported protocol \"icq\"\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(": Using the unsupported protocol \"50% %s %d\"\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(": Using the unsupported protocol \"\"\r\n"), std::string::npos) << log;
}

TEST(Protocols, NamesByNumber) {
  // Numbers are stored: a protocol keeps its number and name for ever, new ones come at the end.
  const std::u16string_view names[] = {
      u"None", u"QIP", u"ICQ", u"Jabber", u"Mail.ru Agent", u"IRC", u"Conference", u"Live Journal", u"Google Talk",
      u"Telegram", u"WhatsApp", u"Discord", u"Facebook Messenger", u"Instagram", u"Signal", u"Slack", u"Gadu-Gadu",
      u"GroupWise", u"SIMPLE", u"Zephyr", u"Bonjour", u"Sametime", u"Rocket.Chat", u"Skype for Business", u"SMS",
      u"Matrix", u"Mattermost", u"Steam", u"Other"};
  // Keeps the expected list the same length as the table, so a protocol added to the table fails
  // to compile here until its name is listed.
  static_assert(std::size(names) == ProtocolCount);
  for (uint8_t number = 0; number < ProtocolCount; ++number) {
    EXPECT_EQ(ProtocolName(number), names[number]);
    if (number > 0 && number != 4) {
      EXPECT_EQ(ProtocolNumber(names[number]), number);
    }
  }
  // One past the last number throws instead of reading beyond the table.
  EXPECT_THROW(ProtocolName(ProtocolCount), std::out_of_range);
}

TEST(Protocols, FilePrefixes) {
  const std::pair<std::u16string_view, uint8_t> cases[] = {
      {u"jabberqip", 1}, {u"inficq", 2}, {u"jabber", 3}, {u"mra", 4}, {u"icq", 0}, {u"INFICQ", 0}, {u"", 0}};
  for (const auto& [prefix, number] : cases) EXPECT_EQ(ProtocolFromFilePrefix(prefix), number) << ::testing::PrintToString(std::u16string(prefix));
}

TEST(Protocols, StripFileNameChars) {
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"123 - Bob", u"123 - Bob"},
      {u"a\\b/c:d*e?f\"g<h>i|j", u"abcdefghij"},
      {u"\u0416\u0443\u043A", u"\u0416\u0443\u043A"},
      {u"caf\u00E9", u"caf\u00E9"},
      {u"1 - \u0393\u03B9\u03AC\u03BD\u03BD\u03B7\u03C2", u"1 - \u0393\u03B9\u03AC\u03BD\u03BD\u03B7\u03C2"},
      {u"\u5BB6\u4EBA", u"\u5BB6\u4EBA"},
      {std::u16string_view(u"a\0b\tc\x1F", 6), u"abc"},
      {u"..", u".."},
  };
  for (const auto& [key, stripped] : cases) EXPECT_EQ(StripFileNameChars(key), stripped) << ::testing::PrintToString(std::u16string(key));
}

// A name that nothing is left of, or that lost characters beside letters the code page lacks,
// gets a digest: no two such names share a store file, and a key stays what it is when stripped again.
TEST(Protocols, StripFileNameCharsKeepsLossyNamesApart) {
  // "?" and "*" would strip to nothing, and the two names with ':' or '?' would strip to the fifth
  // name "Φίλοι1"; all five must still end up with different keys.
  const std::u16string_view names[] = {u"?", u"*", u"\u03A6\u03AF\u03BB\u03BF\u03B9:1", u"\u03A6\u03AF\u03BB\u03BF\u03B9?1",
                                       u"\u03A6\u03AF\u03BB\u03BF\u03B91"};
  std::set<std::u16string> keys;
  for (std::u16string_view name : names) {
    const std::u16string key = StripFileNameChars(name);
    EXPECT_FALSE(key.empty());
    EXPECT_EQ(StripFileNameChars(key), key);
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), std::size(names));
  // The lossy name keeps its stripped text as a six-unit head, and the test expects its key to
  // differ from the fifth name's, so something must follow that head.
  EXPECT_EQ(StripFileNameChars(u"\u03A6\u03AF\u03BB\u03BF\u03B9:1").substr(0, 6), u"\u03A6\u03AF\u03BB\u03BF\u03B91");
}

}  // namespace
}  // namespace lexovar
