// Profiles whose ledger earlier versions wrote, in every shape their keys had: what those imports
// counted is known again, never counted twice, and a grown export counts only its new messages.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/content_digest.h"
#include "plugin/chat_sources/whatsapp_chat_reader.h"
#include "plugin/store/protocols.h"
#include "tests/import/import_run_fixture.h"
#include "tools/chat_export_writer/chat_export_writer.h"

namespace lexovar {
namespace {

using TLedger = std::map<std::string, std::string>;

// Writes export files into its own temporary folder and reads back the total account's word counts
// after each import.
class EarlierLedger : public TImportRunFixture {
 protected:
  // Returns the full path it wrote, which the tests hand to Run and then overwrite in place for
  // the grown export.
  std::string Put(const std::string& name, const std::string& bytes) {
    test::WriteBytes(FExports.Path() + name, bytes);
    return FExports.Path() + name;
  }
  // Gives an empty map when account 0 "_total" does not exist, which is what the tests expect when
  // the ledger kept an import from counting anything.
  std::map<std::u16string, int32_t> Total() const {
    std::map<std::u16string, int32_t> words;
    if (const WordTable* total = FindAccount(0, u"_total")) {
      for (const auto& [word, count] : total->InOrder()) words.emplace(word, count);
    }
    return words;
  }

  test::TemporaryFolder FExports;
};

// Alex is the only sender given the id "user42"; every other sender gets "user7".
TTelegramExportMessage Said(int64_t id, const std::string& from, const std::string& text) {
  return {id, false, from, from == "Alex" ? "user42" : "user7", {{"plain", text}}};
}

// Alex (user42) with Anna (1001) and in the group Family (11); `grown` adds a message to each.
TTelegramExport AlexsChats(bool wholeAccount, bool grown) {
  TTelegramExportChat anna{"Anna", "personal_chat", 1001, {Said(1, "Alex", "alpha beta"), Said(2, "Anna", "other"), Said(3, "Alex", "gamma")}};
  TTelegramExportChat family{"Family", "private_group", 11, {Said(1, "Alex", "epsilon"), Said(2, "Anna", "other")}};
  if (grown) {
    anna.Messages.push_back(Said(4, "Alex", "delta"));
    family.Messages.push_back(Said(3, "Alex", "zeta"));
  }
  // The single-chat form holds only Anna's chat, while the whole-account form also carries the
  // account id 42 and the Family group.
  if (!wholeAccount) return {false, 0, {anna}};
  return {true, 42, {anna, family}};
}

// The identities of Me's messages as the reader knows them: what a ledger range holds.
std::string CountedRange(const std::string& chat) {
  // Keeps the identity of each message sent by "Me", in the order the reader hands them on.
  struct TIdentities : IWhatsAppChatSink {
    void MessageRead(const TWhatsAppMessage& message) override {
      if (message.Sender == u"Me") Read.push_back(message.Identity);
    }
    // Always answering true lets the reader go through the whole chat.
    bool Progress(uint64_t) override { return true; }
    std::vector<uint64_t> Read;
  } identities;
  TMemoryByteSource source(chat);
  ReadWhatsAppChat(source, true, identities);
  // Builds "count first last", such as "2 <first identity> <last identity>" for the two messages
  // from Me in the test's chat. The chat must hold at least one message from Me, since front and
  // back are read.
  return std::to_string(identities.Read.size()) + " " + TContentDigest::HexText(identities.Read.front()) + " " +
         TContentDigest::HexText(identities.Read.back());
}

TEST_F(EarlierLedger, WhatEarlierImportsCountedIsKnownAgainAndOnlyNewMessagesCount) {
  const std::string whatsapp = "01/03/2021, 10:00 - Anna: hey\n01/03/2021, 10:01 - Me: alpha beta\n01/03/2021, 10:02 - Me: gamma\n";
  const std::string whatsappGrown = whatsapp + "02/03/2021, 10:00 - Me: delta\n";
  // The chat's time of its last message counted, as the oldest ledgers kept it.
  const std::string lastTime = std::to_string((((int64_t{2021} * 13 + 3) * 32 + 1) * 24 + 10) * 60 * 60 + 2 * 60) + " 0";
  // The ledger key for Anna's chat, made of the source word, the WhatsApp protocol number and the
  // account name; the per-name form appends " :: Me".
  const std::string anna = "whatsapp " + std::to_string(WhatsAppProtocol) + " Anna - Anna";
  // Each case seeds the ledger with one earlier key shape. The first import must add nothing, and
  // the grown export must add only the words in Grown.
  struct TCase {
    const char* What;
    uint8_t Source;
    bool WholeAccount;  // Telegram
    std::u16string Me;
    TLedger Ledger;
    std::u16string Tally;  // of the import over the ledger
    std::map<std::u16string, int32_t> Grown;  // what the grown export's import adds
  };
  const TCase cases[] = {
      {"Telegram, by sender id", TelegramSource, false, u"Alex", {{"telegram 1001 :: user42", "3 0"}}, u"    new 0, before 2", {{u"Delta", 1}}},
      {"Telegram, under the name chosen", TelegramSource, false, u"Alex", {{"telegram 1001 :: Alex", "3 0"}}, u"    new 0, before 2", {{u"Delta", 1}}},
      {"Telegram, under the sender as listed", TelegramSource, false, u"Alex [user42]", {{"telegram 1001 :: Alex [user42]", "3 0"}},
       u"    new 0, before 2", {{u"Delta", 1}}},
      {"Telegram, under two names", TelegramSource, false, u"Alex\nAlexander", {{"telegram 1001 :: Alex\x1F" "Alexander", "3 0"}},
       u"    new 0, before 2", {{u"Delta", 1}}},
      // Another chat named Family was counted first: this one's account is "Family (11)".
      {"Telegram, an account's chats whole, the group's name taken", TelegramSource, true, u"",
       {{"telegram 1001", "3 0"}, {"telegram 11", "2 0"}, {"telegram group Family", "12"}}, u"    new 0, before 2",
       {{u"Delta", 1}, {u"Zeta", 1}}},
      {"WhatsApp, by the name's messages", WhatsAppSource, false, u"Me", {{anna + " :: Me", CountedRange(whatsapp)}}, u"    new 0, before 2",
       {{u"Delta", 1}}},
      {"WhatsApp, by the chat's last time", WhatsAppSource, false, u"Me", {{anna, lastTime}}, u"    new 0, before 2", {{u"Delta", 1}}},
  };
  // Stores and ledger are cleared for every case, so no key shape benefits from an earlier case's
  // counting.
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.What);
    ReleaseStores();
    CountedLedger().Clear();
    for (const auto& [key, value] : test.Ledger) CountedLedger().Set(key, value);
    const bool telegram = test.Source == TelegramSource;
    // Both forms write the same file name, so the later Run calls read the grown export at the
    // path from the first write.
    const auto write = [&](bool grown) {
      return telegram ? Put("result.json", WriteTelegramExport(AlexsChats(test.WholeAccount, grown)))
                      : Put("WhatsApp Chat with Anna.txt", grown ? whatsappGrown : whatsapp);
    };
    const std::string path = write(false);
    ASSERT_TRUE(Run(test.Source, path, test.Me));
    // The tally line is the view's second line and is compared verbatim with the case's Tally.
    ASSERT_GE(FView.Lines.size(), 2u);
    EXPECT_EQ(FView.Lines[1], test.Tally);
    // An empty total shows that the seeded ledger alone marked every own message of the first
    // export as already counted.
    EXPECT_EQ(Total(), (std::map<std::u16string, int32_t>{})) << "nothing counted twice";

    write(true);
    ASSERT_TRUE(Run(test.Source, path, test.Me));
    // Only the added messages count, for example "Delta" once for Anna's chat, plus "Zeta" when
    // the whole account is read.
    EXPECT_EQ(Total(), test.Grown);
    if (test.WholeAccount) EXPECT_EQ(CountOf(ConferenceProtocol, u"Family (11)", u"Zeta"), 1) << "the group keeps its account";
    // The grown file's new messages are in the ledger after the previous run, so this run must
    // leave the total unchanged.
    ASSERT_TRUE(Run(test.Source, path, test.Me));
    EXPECT_EQ(Total(), test.Grown) << "a third import counts nothing";
  }
}

}  // namespace
}  // namespace lexovar
