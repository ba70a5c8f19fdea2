// A sent message, as the host reports it, counted into the word store.
#include <gtest/gtest.h>

#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/engine/message_intake.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"
#include "tests/engine/engine_corpus.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

// Fixture for one sent message at a time. The word stores are reached through free functions and
// not through this object, so they outlive a test; SetUp and TearDown both release them so that no
// count carries from one test into the next.
class MessageIntakeTest : public ::testing::Test {
 protected:
  // Releases whatever an earlier test left, then sends the error log into this test's own folder
  // so that Log() sees only lines written here.
  void SetUp() override {
    ReleaseStores();
    SetErrorLogPath(FRoot.Path() + "Errors.log");
  }
  // Clearing the log path keeps later tests from writing into this test's folder.
  void TearDown() override {
    ReleaseStores();
    SetErrorLogPath("");
  }

  // Fills the record the host hands over for a chat message and passes its address in the first
  // parameter slot. The record lives on this stack frame, so CountMessage must be done with it
  // before returning. User patterns are passed only when ApplyUserPatterns is on, and null
  // otherwise.
  void SendChat(const char16_t* protocol, const char16_t* id, const char16_t* name, const char16_t* text) {
    TChatMessageInfo info{};
    info.ProtoName = protocol;
    info.AccountId = id;
    info.AccountName = name;
    info.MessageText = text;
    THostMessage message{HostMessageId::ChatMessageSent, reinterpret_cast<intptr_t>(&info), 0, 0, 0, 0};
    CountMessage(message, FCleaner, FSettings, FSettings.ApplyUserPatterns ? &FPatterns : nullptr);
  }
  // A conference message carries the room name in the first slot and the text in the third; no
  // user patterns are passed.
  void SendConference(const char16_t* room, const char16_t* text) {
    THostMessage message{HostMessageId::ConferenceMessageSent, reinterpret_cast<intptr_t>(room), 0,
                         reinterpret_cast<intptr_t>(text), 0, 0};
    CountMessage(message, FCleaner, FSettings, nullptr);
  }
  // Gives 0 both for a missing account and for a missing word; tests that must tell these apart
  // call FindAccount instead.
  static int32_t CountOf(uint8_t protocol, std::u16string_view key, std::u16string_view word) {
    WordTable* table = FindAccount(protocol, key);
    const int32_t* count = table != nullptr ? table->Find(word) : nullptr;
    return count != nullptr ? *count : 0;
  }
  // True only when every protocol slot is null, so not even the total table was made.
  static bool NothingStored() {
    for (const auto& slot : ProtocolStores()) {
      if (slot != nullptr) return false;
    }
    return true;
  }
  std::string Log() const { return test::ReadBytes(FRoot.Path() + "Errors.log"); }

  test::TemporaryFolder FRoot;
  // The profile is made without a smiley definition, so this cleaner removes no smiley codes.
  TTextCleaner FCleaner{test::MakeProfile(FRoot.Path(), nullptr)};
  TSettings FSettings;
  TPatternList FPatterns;
};

// ICQ counts under protocol 2 with the key "id - name", and each word gets a leading capital
// ("world" becomes "World"). The same word also goes into the total table under protocol 0.
TEST_F(MessageIntakeTest, ChatMessageCountsIntoItsAccountAndTotal) {
  SendChat(u"ICQ", u"12345", u"Nick", u"Hello world");
  EXPECT_EQ(CountOf(2, u"12345 - Nick", u"Hello"), 1);
  EXPECT_EQ(CountOf(2, u"12345 - Nick", u"World"), 1);
  EXPECT_EQ(CountOf(0, TotalAccount, u"World"), 1);
}

// The tables kept between messages are found again once the store let its accounts go.
TEST_F(MessageIntakeTest, ReleasedStoresAreCountedIntoAfresh) {
  // Each round starts by releasing the stores, so the two sends give 2. If the released tables
  // kept their counts, the second round would read 4.
  for (int round = 0; round < 2; ++round) {
    ReleaseStores();
    SendChat(u"ICQ", u"12345", u"Nick", u"Hello");
    SendChat(u"ICQ", u"12345", u"Nick", u"Hello");
    EXPECT_EQ(CountOf(2, u"12345 - Nick", u"Hello"), 2);
    EXPECT_EQ(CountOf(0, TotalAccount, u"Hello"), 2);
  }
}

// Both host names land in the same protocol-4 table, so "x" (stored as "X") reaches 2.
TEST_F(MessageIntakeTest, BothAgentNamesAreProtocolFour) {
  SendChat(u"Agent", u"a", u"b", u"x");
  SendChat(u"Mail.ru Agent", u"a", u"b", u"x");
  EXPECT_EQ(CountOf(4, u"a - b", u"X"), 2);
}

// Protocol names match by case, so "icq" is unsupported. Each such message adds its own log line
// and creates no table.
TEST_F(MessageIntakeTest, UnknownProtocolIsLoggedForEveryMessageAndNotCounted) {
  SendChat(u"icq", u"1", u"N", u"text");
  SendChat(u"icq", u"1", u"N", u"text");
  EXPECT_TRUE(NothingStored());
  const std::string line = ": Using the unsupported protocol \"icq\"\r\n";
  const std::string log = Log();
  ASSERT_NE(log.find(line), std::string::npos) << log;
  // The second search starts one byte past the first hit, proving that the line appears twice.
  EXPECT_NE(log.find(line, log.find(line) + 1), std::string::npos) << log;
}

TEST_F(MessageIntakeTest, ProtocolNoneIsDroppedSilently) {
  SendChat(u"None", u"1", u"N", u"text");
  EXPECT_TRUE(NothingStored());
  EXPECT_EQ(Log(), "");
}

// The colon is a file-name character and is dropped from the key, so "room:1" becomes "room1".
TEST_F(MessageIntakeTest, ConferenceCountsUnderProtocolSix) {
  SendConference(u"room:1", u"test");
  EXPECT_EQ(CountOf(6, u"room1", u"Test"), 1);
}

// The link is removed and no word is left, yet the account table and the total table are both
// still created, empty.
TEST_F(MessageIntakeTest, MessageOfOnlyALinkLeavesEmptyEntries) {
  SendChat(u"ICQ", u"1", u"N", u"http://example.com/page");
  ASSERT_NE(FindAccount(2, u"1 - N"), nullptr);
  EXPECT_TRUE(FindAccount(2, u"1 - N")->Empty());
  ASSERT_NE(FindAccount(0, TotalAccount), nullptr);
}

// Only '?' and '*' leave "N?a*me", giving "Name". Greek and CJK names are kept as they are, and
// their store file is the UTF-8 name plus ".dat". The total of 5 is the two chats plus the three
// rooms.
TEST_F(MessageIntakeTest, KeysKeepEveryScriptAndLoseOnlyFileNameCharacters) {
  SendChat(u"ICQ", u"1", u"N?a*me", u"x");
  SendChat(u"ICQ", u"1", u"\u0393\u03B9\u03AC\u03BD\u03BD\u03B7\u03C2", u"x");
  for (const char16_t* room : {u"\u03A6\u03AF\u03BB\u03BF\u03B9", u"\u0391\u03B3\u03AC\u03C0\u03B7", u"\u5BB6\u4EBA"}) {
    SendConference(room, u"x");
    EXPECT_EQ(CountOf(6, room, u"X"), 1);
    EXPECT_EQ(StoreFileName(room), Utf16ToUtf8(room) + ".dat");
  }
  EXPECT_EQ(CountOf(2, u"1 - Name", u"X"), 1);
  EXPECT_EQ(CountOf(2, u"1 - \u0393\u03B9\u03AC\u03BD\u03BD\u03B7\u03C2", u"X"), 1);
  EXPECT_EQ(CountOf(0, TotalAccount, u"X"), 5);
}

// "$1" against a pattern with no group fails during cleaning, so the exception leaves every store
// slot empty.
TEST_F(MessageIntakeTest, CleaningFailureCountsNothingAndThrows) {
  FSettings.ApplyUserPatterns = true;
  FSettings.ReplaceByFirstGroup = true;
  FPatterns = {u"abc"};
  EXPECT_THROW(SendChat(u"ICQ", u"1", u"N", u"xabc word"), EPluginError);
  EXPECT_TRUE(NothingStored());
}

// A zero record address throws. A real record with a null name and null text still makes the
// account "1 - ", with the name read as empty.
TEST_F(MessageIntakeTest, ChatMessageWithoutRecordThrows) {
  THostMessage message{HostMessageId::ChatMessageSent, 0, 0, 0, 0, 0};
  EXPECT_THROW(CountMessage(message, FCleaner, FSettings, nullptr), EPluginError);
  SendChat(u"ICQ", u"1", nullptr, nullptr);
  EXPECT_NE(FindAccount(2, u"1 - "), nullptr);
}

}  // namespace
}  // namespace lexovar
