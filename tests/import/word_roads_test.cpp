// One table of texts, each as the user wrote it, through every road a text takes to the counts:
// a sent message, a Telegram export (its texts as arrays of parts too), a WhatsApp chat and a text
// history. Every road must give the same words: one cleaning and one cutting serve them all.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/utf.h"
#include "plugin/engine/message_intake.h"
#include "plugin/engine/smiley_codes.h"
#include "plugin/store/protocols.h"
#include "tests/import/import_run_fixture.h"
#include "tools/chat_export_writer/chat_export_writer.h"
#include "tools/history_writer/history_writer.h"

namespace lexovar {
namespace {

struct TWrittenText {
  std::u16string Text;
  // Telegram hands this on as a second part of the text (a bold or link part); the other roads
  // see it right after the text.
  std::u16string Part = {};
};

// The smiley codes of the profile: ":p" stands between letters in ‘user:password’.
constexpr const char* SmileyCodes = ":p,:),:-)\r\n";

const std::vector<TWrittenText> Texts = {
    // Every separator: a line feed or carriage return alone, tab, the no-break spaces, the line
    // and paragraph separators, the ideographic space.
    {u"alpha\nbravo"},
    {u"charlie\tdelta echo\u00A0foxtrot hotel\u2028india"},
    {u"juliet\rkilo lima\u202Fmike nov\u2007ember oscar\u2029papa quebec\u3000romeo"},
    // Letters of every script as written, the first in its capital.
    {u"f\u00FCr fur caf\u00E9 za\u017C\u00F3\u0142\u0107"},
    {u"\u03B3\u03B5\u03B9\u03AC \u03C3\u03BF\u03C5 \u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627"},
    {u"\u4F60\u597D\u4E16\u754C"},
    // Punctuation between two letters separates; apostrophes of three kinds stay inside.
    {u"yes,", u"no"},
    {u"a/b user:password (c)d"},
    {u"don't", u" don\u2019t don\u02BCt"},
    {u"\u201Cmaybe\u201D \u2022 \u2026 \u2013 \u00AB\u043A\u0442\u043E-\u0442\u043E\u00BB e-mail x - y"},
    // Smiley codes alone or touching punctuation go; emoji never belong to a word.
    {u"wow:) :-) :p, zulu"},
    {u"fire\U0001F525water \U0001F44D\U0001F3FD ok\U0001F468\u200D\U0001F469\u200D\U0001F467 \u2764\uFE0F"},
};

const std::map<std::u16string, int32_t> ExpectedWords = {
    {u"Alpha", 1}, {u"Bravo", 1}, {u"Charlie", 1}, {u"Delta", 1}, {u"Echo", 1}, {u"Foxtrot", 1}, {u"Hotel", 1},
    {u"India", 1}, {u"Juliet", 1}, {u"Kilo", 1}, {u"Lima", 1}, {u"Mike", 1}, {u"Nov", 1}, {u"Ember", 1},
    {u"Oscar", 1}, {u"Papa", 1}, {u"Quebec", 1}, {u"Romeo", 1},
    {u"F\u00FCr", 1}, {u"Fur", 1}, {u"Caf\u00E9", 1}, {u"Za\u017C\u00F3\u0142\u0107", 1},
    {u"\u0393\u03B5\u03B9\u03AC", 1}, {u"\u03A3\u03BF\u03C5", 1}, {u"\u05E9\u05DC\u05D5\u05DD", 1},
    {u"\u0645\u0631\u062D\u0628\u0627", 1}, {u"\u4F60\u597D", 1}, {u"\u4E16\u754C", 1},
    {u"Yes", 1}, {u"No", 1}, {u"A", 1}, {u"B", 1}, {u"User", 1}, {u"Password", 1}, {u"C", 1}, {u"D", 1},
    {u"Dont", 3}, {u"Maybe", 1}, {u"\u041A\u0442\u043E-\u0442\u043E", 1}, {u"E-mail", 1}, {u"X", 1}, {u"Y", 1},
    {u"Wow", 1}, {u"Zulu", 1}, {u"Fire", 1}, {u"Water", 1}, {u"Ok", 1},
};

std::string Utf8(const TWrittenText& text) { return Utf16ToUtf8(text.Text + text.Part); }

class WordRoads : public TImportRunFixture {
 protected:
  void SetUp() override {
    TImportRunFixture::SetUp();
    test::WriteBytes(SmileyFolder(FPlugin.Path()) + "_define.ini", SmileyCodes);
  }
  std::map<std::u16string, int32_t> WordsOf(uint8_t protocol, std::u16string_view key) {
    std::map<std::u16string, int32_t> words;
    const WordTable* table = FindAccount(protocol, key);
    if (table == nullptr) return words;
    for (const auto& [word, count] : table->InOrder()) words.emplace(word, count);
    return words;
  }
  std::string Put(const std::string& name, const std::string& bytes) {
    test::WriteBytes(FExports.Path() + name, bytes);
    return FExports.Path() + name;
  }

  test::TemporaryFolder FExports;
};

TEST_F(WordRoads, SentMessages) {
  for (const TWrittenText& text : Texts) {
    const std::u16string whole = text.Text + text.Part;
    TChatMessageInfo info{};
    info.ProtoName = u"ICQ";
    info.AccountId = u"1";
    info.AccountName = u"Anna";
    info.MessageText = whole.c_str();
    CountMessage(THostMessage{HostMessageId::ChatMessageSent, reinterpret_cast<intptr_t>(&info), 0, 0, 0, 0}, FCleaner,
                 FSettings, nullptr);
  }
  EXPECT_EQ(WordsOf(2, u"1 - Anna"), ExpectedWords);
}

TEST_F(WordRoads, TelegramExport) {
  TTelegramExportChat chat{"Anna", "personal_chat", 1001, {}};
  for (const TWrittenText& text : Texts) {
    TTelegramExportMessage message;
    message.Id = static_cast<int64_t>(chat.Messages.size()) + 1;
    message.From = "Alex";
    message.FromId = "user42";
    message.Text = {{"plain", Utf16ToUtf8(text.Text)}};
    if (!text.Part.empty()) message.Text.push_back({"bold", Utf16ToUtf8(text.Part)});
    chat.Messages.push_back(message);
  }
  Put("result.json", WriteTelegramExport(TTelegramExport{true, 42, {chat}}));
  ASSERT_TRUE(Run(TelegramSource, FExports.Path()));
  EXPECT_EQ(WordsOf(TelegramProtocol, u"1001 - Anna"), ExpectedWords);
}

TEST_F(WordRoads, WhatsAppChat) {
  TWhatsAppChat chat;
  for (const TWrittenText& text : Texts) chat.Lines.push_back({2021, 3, 4, 10, 0, 0, "Alex", Utf8(text)});
  chat.Lines.push_back({2021, 3, 4, 11, 0, 0, "Anna", "bye"});
  Put("WhatsApp Chat with Anna.txt", WriteWhatsAppChat(chat));
  ASSERT_TRUE(Run(WhatsAppSource, FExports.Path(), u"Alex"));
  EXPECT_EQ(WordsOf(WhatsAppProtocol, u"Anna - Anna"), ExpectedWords);
}

TEST_F(WordRoads, TextHistory) {
  TTextBlock block{true, u"Me (12:01:00 1/01/2021)", {}};
  for (const TWrittenText& text : Texts) {
    // A line feed ends a line of the file: the text's lines are the block's lines.
    const std::u16string whole = text.Text + text.Part;
    for (size_t start = 0, end = 0; start <= whole.size(); start = end + 1) {
      end = std::min(whole.find(u'\n', start), whole.size());
      block.Lines.push_back(whole.substr(start, end - start));
    }
  }
  Put("123456.txt", WriteTextHistory({{}, {{false, u"Anna (12:00:00 1/01/2021)", {u"hi"}}, block}, TTextEncoding::Utf8}));
  ASSERT_TRUE(Run(TextHistoriesSource, FExports.Path()));
  EXPECT_EQ(WordsOf(TextHistoryProtocol, u"123456 - Anna"), ExpectedWords);
}

}  // namespace
}  // namespace lexovar
