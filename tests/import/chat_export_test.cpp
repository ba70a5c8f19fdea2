// The chat exports: the WhatsApp line shapes and the Telegram shapes as the readers see them, and
// the import run that counts the user's own words of them into the store, chooses accounts,
// asks who the user is, and reads on past bad input.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/engine/text_cleaner.h"
#include "plugin/engine/word_counting.h"
#include "plugin/import/import_run.h"
#include "plugin/import/last_import_undo.h"
#include "plugin/chat_sources/telegram_export_reader.h"
#include "plugin/chat_sources/zip_chat_entry.h"
#include "plugin/settings/settings.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/protocols.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"
#include "tests/import/import_run_fixture.h"
#include "tests/support/test_support.h"
#include "tools/chat_export_writer/chat_export_writer.h"

namespace lexovar {
namespace {

using TSentMessages = std::vector<std::pair<std::u16string, std::u16string>>;

class TRecordingSink : public IWhatsAppChatSink {
 public:
  void MessageRead(const TWhatsAppMessage& message) override {
    Identities.push_back(message.Identity);
    IdentitySenders.emplace_back(message.Sender);
    if (!message.HasWords) return;
    Messages.emplace_back(message.Sender, message.Text);
    Times.push_back(message.Time);
  }
  bool Progress(uint64_t) override { return true; }

  TSentMessages Messages;
  std::vector<int64_t> Times;
  std::vector<uint64_t> Identities;  // of every message, placeholders too
  std::vector<std::u16string> IdentitySenders;
};

struct TWhatsAppRead {
  TWhatsAppSurvey Survey;
  TRecordingSink Sink;
  TWhatsAppReadResult Result;
};

TWhatsAppRead ReadChat(const std::string& bytes) {
  TWhatsAppRead read;
  TMemoryByteSource surveyed(bytes);
  read.Survey = SurveyWhatsAppChat(surveyed);
  TMemoryByteSource source(bytes);
  read.Result = ReadWhatsAppChat(source, read.Survey.DayFirst, read.Sink, read.Survey.PhoneMarksNotices);
  return read;
}

// One chat of every kind of line, written in each shape phones write.
TWhatsAppChat EveryKindOfLine(TWhatsAppStyle style) {
  TWhatsAppChat chat;
  chat.Style = style;
  chat.DirectionMarks = style == TWhatsAppStyle::Bracketed;
  chat.ByteOrderMark = style == TWhatsAppStyle::DaySlashed;
  chat.Lines = {{2020, 12, 31, 9, 5, 0, "", "Messages and calls are end-to-end encrypted."},
                {2020, 12, 31, 9, 6, 0, "Anna", "hello there"},
                {2020, 12, 31, 13, 7, 1, "Alex", "first line\nsecond line"},
                {2020, 12, 31, 13, 8, 0, "Alex", "<Media omitted>", true},
                {2020, 12, 31, 13, 9, 0, "Anna", "<Без медиафайлов>", true},
                {2020, 12, 31, 13, 9, 0, "Anna", "Данное сообщение удалено", true},
                {2020, 12, 31, 23, 59, 0, "Alex", "fixed it <This message was edited>"},
                {2021, 1, 2, 0, 1, 0, "", "Anna left"}};
  return chat;
}

TEST(WhatsAppReader, ReadsEveryLineShape) {
  const TSentMessages expected = {
      {u"Anna", u"hello there"}, {u"Alex", u"first line\r\nsecond line"}, {u"Alex", u"fixed it"}};
  for (TWhatsAppStyle style : {TWhatsAppStyle::DaySlashed, TWhatsAppStyle::MonthSlashed12h, TWhatsAppStyle::DayDotted,
                               TWhatsAppStyle::Bracketed}) {
    SCOPED_TRACE(static_cast<int>(style));
    const TWhatsAppRead read = ReadChat(WriteWhatsAppChat(EveryKindOfLine(style)));
    EXPECT_EQ(read.Sink.Messages, expected);
    EXPECT_EQ(read.Survey.DayFirst, style != TWhatsAppStyle::MonthSlashed12h);
    EXPECT_EQ(read.Survey.Senders, (TSenderCounts{{u"Alex", 3}, {u"Anna", 3}}));
    // 1 PM reads as 13 o'clock, so the times rise through the day.
    EXPECT_TRUE(std::is_sorted(read.Sink.Times.begin(), read.Sink.Times.end()));
    EXPECT_EQ(read.Result.NotUtf8Messages, 0u);
  }
}

// The date order comes from the file: a number over 12 decides; without one, dotted dates are
// day first and slashed dates with AM/PM month first.
TEST(WhatsAppReader, ToldsTheDateOrderFromTheFile) {
  const std::pair<std::string, bool> cases[] = {
      {"01/02/2020, 10:00 - A: x\n01/03/2020, 10:00 - A: y\n", true},
      {"1/2/20, 10:00\xE2\x80\xAF" "AM - A: x\n", false},
      {"1/2/20, 10:00 AM - A: x\n1/13/20, 10:00 AM - A: y\n", false},
      {"1/2/20, 10:00 AM - A: x\n13/1/20, 10:00 AM - A: y\n", true},
      {"\xE2\x80\x8E[01.02.20, 10:00:00] A: x\n", true},
  };
  for (const auto& [text, dayFirst] : cases) EXPECT_EQ(ReadChat(text).Survey.DayFirst, dayFirst) << text;
  // Day first: 02/01 (2 January) comes before 01/02 (1 February).
  const TWhatsAppRead read = ReadChat("02/01/2020, 10:00 - A: x\n01/02/2020, 10:00 - A: y\n13/01/2020, 10:00 - A: z\n");
  EXPECT_LT(read.Sink.Times[0], read.Sink.Times[2]);
  EXPECT_LT(read.Sink.Times[2], read.Sink.Times[1]);
}

TEST(WhatsAppReader, ReadsBadBytesAndRejectsOtherTexts) {
  const TWhatsAppRead read = ReadChat("31/12/2020, 10:00 - A: good\n31/12/2020, 10:01 - A: bad \xFF here\n");
  EXPECT_EQ(read.Sink.Messages, (TSentMessages{{u"A", u"good"}, {u"A", u"bad \uFFFD here"}}));
  EXPECT_EQ(read.Result.NotUtf8Messages, 1u);
  std::string everyLineAnotherSender;
  for (size_t index = 0; index <= MaxWhatsAppSenders; ++index) {
    everyLineAnotherSender += "31/12/2020, 10:00 - " + std::to_string(index) + ": x\n";
  }
  for (const std::string& text : std::vector<std::string>{"", "just some text\nwith lines\n", "{\"name\": 1}",
                                                          std::string("\x00\x01\x02", 3), everyLineAnotherSender}) {
    TMemoryByteSource source(text);
    EXPECT_THROW(SurveyWhatsAppChat(source), EDamagedExport) << text.substr(0, 40);
  }
}

// A message longer than any phone writes, in many lines or in one line longer than the line
// stream hands on at once: it is cut at a word's end within the limit, the rest of it is not
// gathered, and the messages after it are read; the survey knows it as the reading does.
TEST(WhatsAppReader, AMessageLongerThanAnyPhoneWritesIsCutAndTheReadingGoesOn) {
  std::string manyLines;
  while (manyLines.size() < MaxWhatsAppMessageUnits + 2000) manyLines += "\n" + std::string(997, 'x') + " yz";
  std::string oneLine;
  while (oneLine.size() <= TLineStream::MaxLineBytes + 10) oneLine += " word";
  for (const std::string& body : {manyLines, oneLine}) {
    const std::string chat = "31/12/2020, 10:00 - A: before\n31/12/2020, 10:01 - A: start" + body + "\n31/12/2020, 10:02 - A: after\n";
    const TWhatsAppRead read = ReadChat(chat);
    EXPECT_EQ(read.Result.CutMessages, 1u);
    ASSERT_EQ(read.Sink.Messages.size(), 3u);
    EXPECT_EQ(read.Sink.Messages[0].second, u"before");
    EXPECT_EQ(read.Sink.Messages[2].second, u"after");
    const std::u16string& cut = read.Sink.Messages[1].second;
    EXPECT_LE(cut.size(), MaxWhatsAppMessageUnits);
    EXPECT_GT(cut.size(), MaxWhatsAppMessageUnits - 1000);
    // A prefix of the message as written, ending at a word's end.
    std::string written = "start";
    for (char byte : body) written += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
    const std::u16string whole = Utf8ToUtf16Replacing(written);
    ASSERT_TRUE(whole.starts_with(cut));
    EXPECT_TRUE(whole[cut.size()] == u' ' || whole[cut.size()] == u'\r');
    TMemoryByteSource surveyed(chat);
    const std::u16string followed[] = {u"A"};
    const TWhatsAppSurvey survey = SurveyWhatsAppChat(surveyed, {}, followed, 100);
    ASSERT_TRUE(survey.IdentitiesKept);
    EXPECT_EQ(survey.Identities.front(), read.Sink.Identities);
  }
}

// The survey knows the followed senders' messages by the identities the reading gives them (so a
// chat counted before needs no pass of its own to find them again); past its bound it keeps none.
TEST(WhatsAppReader, TheSurveyKnowsFollowedMessagesAsTheReadingDoes) {
  TWhatsAppChat lines = EveryKindOfLine(TWhatsAppStyle::Bracketed);
  lines.Lines.push_back({2021, 1, 2, 0, 2, 0, "Anna", "Anna added Bob", true});
  lines.Lines.push_back({2021, 1, 2, 0, 3, 0, "Bob", "hello\nall"});
  const std::string chat = WriteWhatsAppChat(lines);
  const TWhatsAppRead read = ReadChat(chat);
  const std::u16string followed[] = {u"Bob", u"Anna"};
  std::vector<std::vector<uint64_t>> expected(2);
  for (size_t index = 0; index < read.Sink.Identities.size(); ++index) {
    const auto found = std::find(std::begin(followed), std::end(followed), read.Sink.IdentitySenders[index]);
    if (found != std::end(followed)) expected[static_cast<size_t>(found - std::begin(followed))].push_back(read.Sink.Identities[index]);
  }
  ASSERT_EQ(expected[1].size(), 3u);
  for (size_t bound : {4, 3}) {
    TMemoryByteSource source(chat);
    const TWhatsAppSurvey survey = SurveyWhatsAppChat(source, {}, followed, bound);
    EXPECT_EQ(survey.IdentitiesKept, bound == 4) << bound;
    if (survey.IdentitiesKept) EXPECT_EQ(survey.Identities, expected);
  }
}

TEST(WhatsAppReader, ChatNamesAndZipEntries) {
  const std::pair<std::string, std::u16string> names[] = {
      {"WhatsApp Chat with Anna.txt", u"Anna"}, {"Чат WhatsApp с Олег.txt", u"Олег"},
      {"WhatsApp Chat - Book club.zip", u"Book club"}, {"exports/WhatsApp Chat mit Jörg.txt", u"Jörg"},
      {"Chat de WhatsApp con Ana.zip", u"Ana"}, {"Conversa do WhatsApp com João.txt", u"João"},
      {"Discussion WhatsApp avec Zoé.txt", u"Zoé"}, {"Chat WhatsApp con Gio.txt", u"Gio"},
      {"Chat WhatsApp dengan Budi.txt", u"Budi"}, {"WhatsApp-chat met Sem.txt", u"Sem"},
      {"Ayşe ile WhatsApp Sohbeti.txt", u"Ayşe"}, {"x/WhatsApp Chat - Family/_chat.txt", u"Family"},
      {"WhatsApp Chat with Anna (1).txt", u"Anna"}, {"WhatsApp Chat with Team (Berlin).txt", u"Team (Berlin)"},
      {"Ayşe ile WhatsApp Sohbeti (2).txt", u"Ayşe"}};
  for (const auto& [path, name] : names) {
    EXPECT_EQ(WhatsAppChatName(path).Name, name) << path;
    EXPECT_TRUE(WhatsAppChatName(path).Named) << path;
  }
  EXPECT_EQ(WhatsAppChatName("family.txt").Name, u"family");
  EXPECT_FALSE(WhatsAppChatName("family.txt").Named);
  EXPECT_FALSE(WhatsAppChatName("_chat.txt").Named);
  // A text document sent in the chat comes before the chat's text: the chat's is taken.
  const std::string chat = "31/12/2020, 10:00 - A: from the chat\n";
  TZipChatEntrySource zip(TZipChatEntrySource::TInMemory(), WriteZip({{"notes.txt", "31/12/2020, 10:00 - A: a document\n"}, {"_chat.txt", chat}}));
  EXPECT_EQ(zip.EntryName(), "_chat.txt");
  TRecordingSink sink;
  ReadWhatsAppChat(zip, true, sink);
  EXPECT_EQ(sink.Messages, (TSentMessages{{u"A", u"from the chat"}}));
  for (const std::string& bytes : {std::string("PK\x03\x04 broken"), WriteZip({{"photo.jpg", "jpeg"}})}) {
    EXPECT_THROW(TZipChatEntrySource(TZipChatEntrySource::TInMemory(), bytes), EDamagedExport);
  }
}

// The ids a hostile export gives: whole numbers within 64 bits are read (a sender's as the
// "user123" newer exports write), any other number in an id's place damages the export, and
// numbers the reader passes over never matter.
TEST(TelegramReader, IdsAreWholeNumbersWithin64Bits) {
  struct TIds : ITelegramExportSink {
    void OwnerFound(std::string_view fromId) override { Owner = fromId; }
    void ChatStarted(const TTelegramChat& chat) override { Ids.push_back(chat.Id); }
    void MessageRead(const TTelegramMessage& message) override {
      Ids.push_back(message.Id);
      FromIds.emplace_back(message.FromId);
    }
    void ChatFinished() override {}
    bool Progress(uint64_t) override { return true; }
    std::string Owner;
    std::vector<int64_t> Ids;
    std::vector<std::string> FromIds;
  };
  const std::string read = R"({"personal_information": {"user_id": 4.2e1},
      "id": 1e3, "messages": [{"id": 9223372036854775807, "duration_seconds": 8.88889e+33, "from_id": 3e2,
      "location_information": {"latitude": 55.75}}, {"id": -9223372036854775808, "from_id": null}, {"id": 1, "from_id": "user5"}]})";
  TMemoryByteSource source(read);
  TIds ids;
  ASSERT_TRUE(ReadTelegramExport(source, ids));
  EXPECT_EQ(ids.Owner, "user42");
  EXPECT_EQ(ids.Ids, (std::vector<int64_t>{1000, INT64_MAX, INT64_MIN, 1}));
  EXPECT_EQ(ids.FromIds, (std::vector<std::string>{"user300", "", "user5"}));

  for (const std::string bad : {R"({"id": 1, "messages": [{"id": 8.88889e+33}]})",
                                R"({"id": 1.5, "messages": []})", R"({"id": -9.3e18, "messages": []})",
                                R"({"personal_information": {"user_id": 9223372036854775808}})",
                                R"({"id": 1, "messages": [{"id": 1, "from_id": 100.5}]})"}) {
    SCOPED_TRACE(bad);
    TMemoryByteSource damaged(bad);
    TIds sink;
    try {
      ReadTelegramExport(damaged, sink);
      ADD_FAILURE() << "read as sound";
    } catch (const EDamagedExport& error) {
      EXPECT_NE(std::string(error.what()).find("is not a whole number of at most 64 bits"), std::string::npos);
    }
  }
}

TTelegramExportMessage Said(int64_t id, const std::string& from, const std::string& text) {
  TTelegramExportMessage message;
  message.Id = id;
  message.From = from;
  message.FromId = from == "Alex" ? "user42" : "user" + std::to_string(from.size());
  message.Text = {{"plain", text}};
  return message;
}

// Alex (user42) writes to Anna and in a group; forwarded, service and others' words stay out.
TTelegramExport AlexsTelegram() {
  TTelegramExportChat anna{"Anna", "personal_chat", 1001, {Said(1, "Anna", "чужие слова"), Said(2, "Alex", "привет мир")}};
  TTelegramExportMessage parts = Said(3, "Alex", "");
  parts.Text = {{"plain", "смотри "}, {"text_link", "ссылка"}, {"bold", " жирно"}};
  TTelegramExportMessage forwarded = Said(4, "Alex", "переслано");
  forwarded.ForwardedFrom = "Channel";
  TTelegramExportMessage service = Said(5, "Alex", "закрепил");
  service.Service = true;
  anna.Messages.insert(anna.Messages.end(), {parts, forwarded, service});
  TTelegramExportChat group{"Book club", "private_supergroup", 2002, {Said(1, "Alex", "книга мир"), Said(2, "Bob", "nope")}};
  return TTelegramExport{true, 42, {anna, group}};
}

class ChatExportRun : public TImportRunFixture {
 protected:
  std::string Put(const std::string& name, const std::string& bytes) {
    test::WriteBytes(FExports.Path() + name, bytes);
    return FExports.Path() + name;
  }

  test::TemporaryFolder FExports;
};

TEST_F(ChatExportRun, TelegramAccountExportCountsTheOwnersWordsPerChat) {
  Put("result.json", WriteTelegramExport(AlexsTelegram()));
  ASSERT_TRUE(Run(TelegramSource, FExports.Path()));
  EXPECT_EQ(CountOf(TelegramProtocol, u"1001 - Anna", u"Привет"), 1);
  EXPECT_EQ(CountOf(TelegramProtocol, u"1001 - Anna", u"Ссылка"), 1);
  EXPECT_EQ(CountOf(TelegramProtocol, u"1001 - Anna", u"Жирно"), 1);
  EXPECT_EQ(CountOf(ConferenceProtocol, u"Book club", u"Книга"), 1);
  EXPECT_EQ(CountOf(0, u"_total", u"Мир"), 2);
  for (std::u16string_view notCounted : {u"Чужие", u"Переслано", u"Закрепил", u"Nope"}) {
    EXPECT_EQ(CountOf(0, u"_total", notCounted), 0) << Utf16ToUtf8(notCounted);
  }
  EXPECT_EQ(FView.Lines, (std::vector<std::u16string>{u"Anna....... ok 5/5", u"    new 2, before 0",
                                                      u"Book club....... ok 2/2", u"    new 1, before 0", u"Finished"}));
}

TEST_F(ChatExportRun, TelegramOneChatExportAsksWhoTheUserIsThenCountsThem) {
  TTelegramExport oneChat = AlexsTelegram();
  oneChat.WholeAccount = false;
  const std::string path = Put("chat.json", WriteTelegramExport(oneChat));
  EXPECT_FALSE(Run(TelegramSource, path));
  EXPECT_EQ(FSenders, (TSenderCounts{{u"Alex [user42]", 3}, {u"Anna [user4]", 1}}));
  EXPECT_EQ(ProtocolStores()[TelegramProtocol], nullptr);
  EXPECT_TRUE(Run(TelegramSource, path, u"Alex"));
  EXPECT_EQ(CountOf(TelegramProtocol, u"1001 - Anna", u"Привет"), 1);
}

TEST_F(ChatExportRun, WhatsAppChatsAndZipsFillPersonalAndGroupAccounts) {
  TWhatsAppChat personal = EveryKindOfLine(TWhatsAppStyle::MonthSlashed12h);
  Put("WhatsApp Chat with Anna.txt", WriteWhatsAppChat(personal));
  TWhatsAppChat group = EveryKindOfLine(TWhatsAppStyle::Bracketed);
  group.Lines.push_back({2021, 1, 3, 10, 0, 0, "Bob", "late words"});
  Put("WhatsApp Chat - Book club.zip", WriteZip({{"_chat.txt", WriteWhatsAppChat(group)}, {"photo.jpg", "x"}}));
  EXPECT_FALSE(Run(WhatsAppSource, FExports.Path()));
  EXPECT_EQ(FSenders, (TSenderCounts{{u"Alex", 6}, {u"Anna", 6}, {u"Bob", 1}}));
  EXPECT_EQ(ProtocolStores()[0], nullptr);
  EXPECT_TRUE(Run(WhatsAppSource, FExports.Path(), u"Alex"));
  EXPECT_EQ(CountOf(WhatsAppProtocol, u"Anna - Anna", u"Second"), 1);
  EXPECT_EQ(CountOf(ConferenceProtocol, u"Book club", u"Fixed"), 1);
  EXPECT_EQ(CountOf(0, u"_total", u"Hello"), 0);
  EXPECT_EQ(CountOf(0, u"_total", u"Edited"), 0);
}

// Each fault ends its file's line as damaged with the reason below; the words before it stay
// counted, and the next file is read.
TEST_F(ChatExportRun, BadInputIsLoggedAndTheRunGoesOn) {
  const std::string telegram = WriteTelegramExport(AlexsTelegram());
  const std::string cutTelegram = telegram.substr(0, telegram.find("Book club"));
  struct TCase {
    uint8_t Source;
    std::string Name, Bytes;
    std::u16string FirstLine;
  };
  const TCase cases[] = {
      {TelegramSource, "a.json", cutTelegram, u"Anna....... ok 5/5"},
      {TelegramSource, "a.json", "not json at all", u"a.json....... damaged 0/0"},
      {TelegramSource, "a.json", "[1, 2, 3]", u"a.json....... damaged 0/0"},
      {WhatsAppSource, "a.txt", "plain notes\nof someone\n", u"a.txt....... damaged 0/0"},
      {WhatsAppSource, "a.zip", WriteZip({{"_chat.txt", std::string(200000, 'x')}}).substr(0, 3000),
       u"a.zip....... damaged 0/0"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name + " " + test.Bytes.substr(0, 40));
    ReleaseStores();
    CountedLedger().Clear();
    std::filesystem::remove_all(FExports.Path());
    std::filesystem::create_directories(FExports.Path());
    Put(test.Name, test.Bytes);
    if (test.Source == TelegramSource) Put("b.json", telegram);
    else Put("b.txt", "31/12/2020, 10:00 - Alex: next file\n");
    EXPECT_TRUE(Run(test.Source, FExports.Path(), u"Alex"));
    ASSERT_GE(FView.Lines.size(), 3u);
    EXPECT_EQ(FView.Lines[0], test.FirstLine);
    const size_t fault = test.FirstLine.starts_with(u"Anna") ? 4 : 2;
    EXPECT_TRUE(FView.Lines[fault].starts_with(u"    fault: ")) << Utf16ToUtf8(FView.Lines[fault]);
    EXPECT_EQ(FView.Lines.back(), u"Finished");
    EXPECT_GE(CountOf(0, u"_total", test.Source == TelegramSource ? u"Привет" : u"Next"), 1);
  }
}

TEST_F(ChatExportRun, MessagesThatAreNotUtf8AreCountedAndNoted) {
  TTelegramExport exported = AlexsTelegram();
  exported.Chats.resize(1);
  exported.Chats[0].Messages = {Said(1, "Alex", "good \xFF words")};
  Put("result.json", WriteTelegramExport(exported));
  ASSERT_TRUE(Run(TelegramSource, FExports.Path()));
  EXPECT_EQ(FView.Lines[2], u"    not UTF-8: 1");
  EXPECT_EQ(CountOf(0, u"_total", u"Words"), 1);
}

// A second import of the same export counts nothing; a longer one only what is new; with
// count-again everything once more. The user chosen for WhatsApp is remembered.
TEST_F(ChatExportRun, ImportingAgainCountsOnlyNewMessages) {
  TTelegramExport telegram = AlexsTelegram();
  const std::string telegramPath = Put("result.json", WriteTelegramExport(telegram));
  TWhatsAppChat whatsapp = EveryKindOfLine(TWhatsAppStyle::Bracketed);
  const std::string whatsappPath = Put("WhatsApp Chat with Anna.txt", WriteWhatsAppChat(whatsapp));
  ASSERT_TRUE(Run(TelegramSource, telegramPath));
  ASSERT_TRUE(Run(WhatsAppSource, whatsappPath, u"Alex"));
  EXPECT_EQ(CountOf(0, u"_total", u"Мир"), 2);
  EXPECT_EQ(CountOf(0, u"_total", u"Line"), 2);

  ASSERT_TRUE(Run(TelegramSource, telegramPath));
  EXPECT_EQ(FView.Lines[0], u"Anna....... ok 0/0");
  EXPECT_EQ(FView.Lines[1], u"    new 0, before 2");
  ASSERT_TRUE(Run(WhatsAppSource, whatsappPath));
  EXPECT_EQ(FView.Lines[1], u"    new 0, before 2");
  EXPECT_EQ(CountOf(0, u"_total", u"Мир"), 2);
  EXPECT_EQ(CountOf(0, u"_total", u"Line"), 2);

  // Later exports: one more message each, two in the same minute as the last one before.
  telegram.Chats[0].Messages.push_back(Said(9, "Alex", "новое слово"));
  Put("result.json", WriteTelegramExport(telegram));
  whatsapp.Lines.push_back({2021, 1, 2, 0, 1, 0, "Alex", "fresh words"});
  whatsapp.Lines.push_back({2021, 1, 2, 0, 1, 0, "Alex", "fresh again"});
  Put("WhatsApp Chat with Anna.txt", WriteWhatsAppChat(whatsapp));
  ASSERT_TRUE(Run(TelegramSource, telegramPath));
  ASSERT_TRUE(Run(WhatsAppSource, whatsappPath));
  EXPECT_EQ(FView.Lines[1], u"    new 2, before 2");
  EXPECT_EQ(CountOf(0, u"_total", u"Новое"), 1);
  EXPECT_EQ(CountOf(0, u"_total", u"Fresh"), 2);
  EXPECT_EQ(CountOf(0, u"_total", u"Мир"), 2);

  ASSERT_TRUE(Run(TelegramSource, telegramPath, {}, true));
  EXPECT_EQ(CountOf(0, u"_total", u"Мир"), 4);
}

// The user chosen is remembered for each export first: a known chat gets its own choice back even
// after another chat had another name chosen; a new chat gets the last choice of its kind, unless
// that name wrote nothing in it: then the user is asked and nothing counts. A folder holding one
// chat is the same export as that chat's file.
TEST_F(ChatExportRun, TheChosenUserIsRememberedPerExportThenPerKind) {
  for (const uint8_t source : {WhatsAppSource, TelegramSource}) {
    SCOPED_TRACE(static_cast<int>(source));
    const bool telegram = source == TelegramSource;
    const std::string kind = telegram ? "telegram/" : "whatsapp/";
    const auto chat = [&](const std::string& folder, const std::string& me, const std::string& other, int messages) {
      const auto author = [&](int index) { return index % 2 == 0 ? me : other; };
      if (telegram) {
        TTelegramExportChat written{other, "personal_chat", 1000 + other[0], {}};
        for (int index = 0; index < messages; ++index) {
          written.Messages.push_back(Said(index + 1, author(index), "words " + std::to_string(index)));
        }
        return Put(kind + folder + "/result.json", WriteTelegramExport({false, 0, {written}}));
      }
      TWhatsAppChat written;
      for (int index = 0; index < messages; ++index) {
        written.Lines.push_back({2021, 3, 1, 10, index, 0, author(index), "words " + std::to_string(index)});
      }
      return Put(kind + folder + "/WhatsApp Chat with " + other + ".txt", WriteWhatsAppChat(written));
    };
    const auto account = [&](const std::string& other) {
      return Utf8ToUtf16Replacing((telegram ? std::to_string(1000 + other[0]) : other) + " - " + other);
    };
    const uint8_t protocol = telegram ? TelegramProtocol : WhatsAppProtocol;

    const std::string anna = chat("a", "Alex", "Anna", 2);
    ASSERT_TRUE(Run(source, FExports.Path() + kind + "a", u"Alex"));
    const std::string bob = chat("b", "Alex W", "Bob", 2);
    EXPECT_FALSE(Run(source, bob)) << "the last choice, Alex, wrote nothing here: asked";
    EXPECT_EQ(FSenders, (telegram ? TSenderCounts{{u"Alex W [user6]", 1}, {u"Bob [user3]", 1}}
                                  : TSenderCounts{{u"Alex W", 1}, {u"Bob", 1}}));
    EXPECT_EQ(CountOf(protocol, account("Bob"), u"Words"), 0);
    ASSERT_TRUE(Run(source, bob, u"Alex W"));
    const std::string carol = chat("c", "Alex W", "Carol", 2);
    ASSERT_TRUE(Run(source, carol)) << "a new chat takes the last choice";
    EXPECT_EQ(FView.Lines[1], u"    new 1, before 0");

    chat("a", "Alex", "Anna", 4);
    ASSERT_TRUE(Run(source, anna)) << "Anna's chat keeps Alex";
    EXPECT_EQ(FView.Lines[1], u"    new 1, before 1");
    EXPECT_EQ(CountOf(protocol, account("Anna"), u"Words"), 2);
    if (!telegram) continue;

    // A Telegram user chosen by id ("Alex W" is user6) is known by it in a new chat as well.
    ASSERT_TRUE(Run(source, chat("d", "Alex W", "Dan", 2), u"user6"));
    ASSERT_TRUE(Run(source, chat("e", "Alex W", "Eve", 2)));
    EXPECT_EQ(CountOf(protocol, account("Eve"), u"Words"), 1);
  }
}

// The ledger is saved with the stores and read back; a damaged one is kept aside and its sound
// lines still hold.
TEST_F(ChatExportRun, TheLedgerTravelsWithTheStoresAndSurvivesDamage) {
  const std::string telegramPath = Put("result.json", WriteTelegramExport(AlexsTelegram()));
  ASSERT_TRUE(Run(TelegramSource, telegramPath));
  SaveStores(FPlugin.Path());
  ReleaseStores();
  CountedLedger().Clear();
  test::WriteBytes(CountedLedgerPath(FPlugin.Path()),
                   test::ReadBytes(CountedLedgerPath(FPlugin.Path())) + "a line without its tab\n");
  LoadStores(FPlugin.Path());
  EXPECT_TRUE(std::filesystem::exists(CountedLedgerPath(FPlugin.Path()) + ".damaged"));
  EXPECT_NE(test::ReadBytes(FPlugin.Path() + "Errors.log").find("damaged import ledger"), std::string::npos);
  ASSERT_TRUE(Run(TelegramSource, telegramPath));
  EXPECT_EQ(CountOf(0, u"_total", u"Мир"), 2);
}

// Cancel inside one large export is answered at once: the run stops inside the file, keeps what
// it counted before and what the store held. WhatsApp chats are read twice (who wrote, then the
// counting), and a cancel in the first reading stops the run before anything is counted.
TEST_F(ChatExportRun, CancelStopsInsideALargeFile) {
  WriteDemoTelegramExport(FExports.Path() + "result.json", {20000, 3});
  // Two chats of 40,000 messages, the second zipped: larger than a few of the blocks they are read in.
  WriteDemoWhatsAppFolder(FExports.Path() + "whatsapp", {80000, 3, 80000});
  std::string chatText, chatZip;
  for (const auto& entry : std::filesystem::directory_iterator(FExports.Path() + "whatsapp")) {
    (entry.path().extension() == ".zip" ? chatZip : chatText) = entry.path().string();
  }
  struct TCase {
    const char* Name;
    uint8_t Source;
    std::string Path;
    int CancelAtProgress;  // 0: at the twentieth turn of the message loop, in WhatsApp's first reading
  };
  const TCase cases[] = {{"telegram", TelegramSource, FExports.Path() + "result.json", 100},
                         {"whatsapp text", WhatsAppSource, chatText, 100},
                         {"whatsapp zip", WhatsAppSource, chatZip, 100},
                         {"whatsapp, first reading", WhatsAppSource, chatText, 0}};
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    ReleaseStores();
    CountedLedger().Clear();
    EnsureAccount(2, u"111 - Kept").Add(u"Kept");
    TImportRun run(Translate, TCountingCallbacks{[](std::u16string&) {}, [](std::u16string_view) { return false; }}, FView,
                   test.Source, FPlugin.Path());
    FView.Progress = 0;
    FView.Lines.clear();
    int turns = 0;
    int progressAtCancel = -1;
    FView.OnLetMessagesRun = [&] {
      const bool due = test.CancelAtProgress == 0 ? ++turns == 20 : FView.Progress >= test.CancelAtProgress;
      if (!due || run.Cancelled()) return;
      progressAtCancel = FView.Progress;
      run.Cancel();
    };
    run.SetPumpInterval(std::chrono::milliseconds(0));
    run.SetDirectory(test.Path);
    run.SetChosenUser(std::u16string(DemoUserName.begin(), DemoUserName.end()));
    run.Run();
    EXPECT_TRUE(run.Cancelled());
    EXPECT_EQ(FView.Progress, progressAtCancel) << "nothing read after the cancel";
    EXPECT_LT(FView.Progress, ProgressMax / 2);
    EXPECT_EQ(std::count(FView.Lines.begin(), FView.Lines.end(), u"Finished"), 0);
    EXPECT_EQ(CountOf(2, u"111 - Kept", u"Kept"), 1);
    const WordTable* total = FindAccount(0, u"_total");
    EXPECT_EQ(total != nullptr && !total->Empty(), test.CancelAtProgress > 0) << "counted before the cancel";
  }
  FView.OnLetMessagesRun = nullptr;
}


// Every line shape of the other languages' phones; the same minute and words are the same message
// whichever shape wrote them.
TEST(WhatsAppReader, ReadsTheShapesOfOtherLanguagesAsOneMessage) {
  const std::string shapes[] = {
      "31/12/20, 11:59 p. m. - Ana: hola\n",
      "31/12/20, 11:59\xC2\xA0p.\xC2\xA0m. - Ana: hola\n",
      "31/12/20, 11:59\xE2\x80\xAFp.m. - Ana: hola\n",
      "12/31/20, 11:59 PM - Ana: hola\n",
      "31/12/2020 \xC3\xA0 23:59 - Ana: hola\n",
      "2020-12-31 23:59 - Ana: hola\n",
      "[31.12.20, 23:59:41] Ana: hola\n",
      "31/12/20 23.59 - Ana: hola\n",
      "31/12/20, 23.59 - Ana: hola\n",
      "[31.12.20 23.59.41] Ana: hola\n",
  };
  std::optional<uint64_t> identity;
  for (const std::string& shape : shapes) {
    const TWhatsAppRead read = ReadChat(shape);
    EXPECT_EQ(read.Sink.Messages, (TSentMessages{{u"Ana", u"hola"}})) << shape;
    ASSERT_EQ(read.Sink.Identities.size(), 1u) << shape;
    if (!identity) identity = read.Sink.Identities[0];
    EXPECT_EQ(read.Sink.Identities[0], *identity) << shape;
  }
  EXPECT_NE(ReadChat("31/12/20, 11:58 p. m. - Ana: hola\n").Sink.Identities[0], *identity);
  EXPECT_NE(ReadChat("31/12/20, 11:59 p. m. - Ana: hol\n").Sink.Identities[0], *identity);
  // A dotted time opens a message only where a clock would stand.
  for (std::string_view text : {"31.12.20 23.59 p. m. - Ana: hola", "31.12.20 23.5 - Ana: hola", "31.12.20 23.59: Ana",
                                "31.12.20 23.59.4 - Ana", "1.5 12.50 - price"}) {
    EXPECT_FALSE(OpensWhatsAppMessage(text)) << text;
  }
}

// Placeholders say that a message had no words, in each language and case; the edited marker is
// dropped from the words it follows.
TEST(WhatsAppReader, PlaceholdersOfEveryLanguageHaveNoWords) {
  const char* placeholders[] = {
      "<media omitted>", "<Medien ausgeschlossen>", "<Multimedia omitido>", "\xE2\x80\xB9M\xC3\xAD" "dia oculta\xE2\x80\xBA",
      "<M\xC3\xA9" "dias omis>", "<Media omessi>", "<Medya dahil edilmedi>", "<Media tidak disertakan>",
      "<Media weggelaten>", "Diese Nachricht wurde gel\xC3\xB6scht", "Se elimin\xC3\xB3 este mensaje.",
      "Esta mensagem foi apagada", "Ce message a \xC3\xA9t\xC3\xA9 supprim\xC3\xA9", "Questo messaggio \xC3\xA8 stato eliminato",
      "Bu mesaj silindi", "Pesan ini telah dihapus", "Dit bericht is verwijderd", "\xD0\x92\xD1\x8B \xD1\x83\xD0\xB4\xD0\xB0\xD0\xBB\xD0\xB8\xD0\xBB\xD0\xB8 \xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xBE\xD0\xB5 \xD1\x81\xD0\xBE\xD0\xBE\xD0\xB1\xD1\x89\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5",
      "IMG-1.jpg (Datei angeh\xC3\xA4ngt)", "<adjunto: 0001-PHOTO.jpg>", "image omitted",
      "\xE2\x80\x8E<Anhang: 00000012-PHOTO-2024-03-12-14-10-00.jpg>", "\xE2\x80\x8E<anexo: 00000003-PHOTO-2024-03-12-14-10-00.jpg>",
      "<lampiran: a.pdf>", "<bijlage: a.pdf>", "<\xD0\x92\xD0\xBB\xD0\xBE\xD0\xB6\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5: a.jpg>",
      "\xE2\x80\x8Epegatina omitida", "GIF omitted", "Contact card omitted"};
  for (const char* placeholder : placeholders) {
    const TWhatsAppRead read = ReadChat(std::string("31/12/2020, 10:00 - Me: ") + placeholder + "\n");
    EXPECT_TRUE(read.Sink.Messages.empty()) << placeholder;
    EXPECT_EQ(read.Sink.Identities.size(), 1u) << placeholder;
  }
  for (const char* edited : {"fixed <Diese Nachricht wurde bearbeitet>", "fixed <se edit\xC3\xB3 este mensaje.>",
                             "fixed <Dit bericht is bewerkt>", "fixed <this message was edited>",
                             "fixed <Diese Nachricht wurde bearbeitet.>", "fixed <Pesan ini diedit>",
                             "fixed <Messaggio modificato>",
                             "fixed <Bu mesaj d\xC3\xBCzenlendi.>", "fixed\xE2\x80\x8E <Ce message a \xC3\xA9t\xC3\xA9 modifi\xC3\xA9>"}) {
    EXPECT_EQ(ReadChat(std::string("31/12/2020, 10:00 - Me: ") + edited + "\n").Sink.Messages,
              (TSentMessages{{u"Me", u"fixed"}})) << edited;
  }
  // Words about media are words.
  EXPECT_EQ(ReadChat("31/12/2020, 10:00 - Me: the image omitted a cat\n").Sink.Messages.size(), 1u);
  EXPECT_EQ(ReadChat("31/12/2020, 10:00 - Me: <Anhang: siehe oben> bitte\n").Sink.Messages.size(), 1u);
}

// iPhones write a chat's notices in a sender's place (the actor's or the group's), with U+200E
// before the text: no message of that sender in any language, and still a group's sign. A marked
// placeholder stays a message without words; right-to-left words marked U+200F by their writer,
// and a mark on another phone's line, stay words.
TEST(WhatsAppReader, IPhoneNoticesInASendersPlaceAreNoMessages) {
  const std::pair<std::string, bool> notices[] = {  // the text after the mark; whether only a group has it
      {"hat die Gruppe \xE2\x80\x9E" "Familie\xE2\x80\x9C erstellt", true},
      {"Anna hat dich hinzugef\xC3\xBCgt", true},
      {"Messages and calls are end-to-end encrypted. No one outside of this chat can read them.", false},
      {"You created group \"X\"", true},
      {"Anna changed the subject to \"X\"", true},
      {"\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0 \xD1\x81\xD0\xBE\xD0\xB7\xD0\xB4\xD0\xB0\xD0\xBB(-\xD0\xB0) \xD0\xB3\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD1\x83 \xC2\xAB" "X\xC2\xBB", true},
      {"Ana cre\xC3\xB3 el grupo \"X\"", true},
      {"Ana adicionou voc\xC3\xAA", true},
      {"Marie a cr\xC3\xA9\xC3\xA9 le groupe \xC2\xAB X \xC2\xBB", true},
      {"Anna ti ha aggiunto", true},
      {"Ay\xC5\x9F" "e \"X\" grubunu olu\xC5\x9F" "turdu", true},
      {"Ani mengubah subjek menjadi \"X\"", true},
      {"Anna heeft je toegevoegd", true},
      {"Der Sicherheitscode von Bob hat sich ge\xC3\xA4ndert.", false},  // a notice in no list
  };
  for (const auto& [notice, group] : notices) {
    for (const std::string lineMark : {"", "\xE2\x80\x8E"}) {
      const TWhatsAppRead read = ReadChat(lineMark + "[12.01.21, 10:00:00] Anna: \xE2\x80\x8E" + notice +
                                          "\n[12.01.21, 10:01:00] Me: hi\n");
      EXPECT_EQ(read.Sink.Messages, (TSentMessages{{u"Me", u"hi"}})) << notice;
      EXPECT_EQ(read.Sink.Identities.size(), 1u) << notice;
      EXPECT_EQ(read.Survey.Senders, (TSenderCounts{{u"Me", 1}})) << notice;
      EXPECT_EQ(read.Survey.GroupNotices, group) << notice;
    }
  }
  const std::pair<std::string, TSentMessages> kept[] = {
      {"[12.01.21, 10:00:00] Anna: \xE2\x80\x8Eimage omitted\n", {}},
      {"\xE2\x80\x8E[12.01.21, 10:00:00] Anna: \xE2\x80\x8E<attached: 00000012-PHOTO-2021-01-12-10-00-00.jpg>\n", {}},
      {"[12.01.21, 10:00:00] Anna: \xE2\x80\x8F\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\n", {{u"Anna", u"\u05E9\u05DC\u05D5\u05DD"}}},
      {"12.01.21, 10:00 - Anna: \xE2\x80\x8Ehallo\n", {{u"Anna", u"hallo"}}},
      // A file whose lines are mostly marked is marked otherwise: the mark tells nothing.
      {"[12.01.21, 10:00:00] Anna: \xE2\x80\x8Ehallo\n", {{u"Anna", u"hallo"}}},
  };
  for (const auto& [line, messages] : kept) {
    const TWhatsAppRead read = ReadChat(line);
    EXPECT_EQ(read.Sink.Messages, messages) << line;
    EXPECT_EQ(read.Sink.Identities.size(), 1u) << line;
    EXPECT_EQ(read.Survey.Senders, (TSenderCounts{{u"Anna", 1}})) << line;
  }
}

// The name a group was created with, in the quotes of each language.
TEST(WhatsAppReader, TheGroupNameIsTakenFromAnyQuotes) {
  const std::pair<std::string, std::u16string> notices[] = {
      {"12/03/24, 14:05 - Anna created group \"Friends\"", u"Friends"},
      {"12.03.24, 14:05 - Anna hat die Gruppe \xE2\x80\x9E" "Freunde\xE2\x80\x9C erstellt", u"Freunde"},
      {"12.03.24, 14:05 - Anna hat die Gruppe \xE2\x80\x9E" "Freunde\xE2\x80\x9D erstellt", u"Freunde"},
      {"12/03/2024 \xC3\xA0 14:05 - Marie a cr\xC3\xA9\xC3\xA9 le groupe \xC2\xAB Les Amis \xC2\xBB", u"Les Amis"},
      {"12/03/2024 \xC3\xA0 14:05 - Marie a cr\xC3\xA9\xC3\xA9 le groupe \xC2\xAB\xE2\x80\xAFLes Amis\xC2\xA0\xC2\xBB", u"Les Amis"},
      {"12/03/2024 \xC3\xA0 14:05 - Marie a cr\xC3\xA9\xC3\xA9 le groupe \xC2\xAB" "Les Amis\xC2\xBB", u"Les Amis"},
      {"12/03/24, 14:05 - Ana criou o grupo \xE2\x80\xB9" "Amigos\xE2\x80\xBA", u"Amigos"},
      {"12/03/24, 14:05 - Anna created group \xE3\x80\x8C\xE5\x8F\x8B\xE9\x81\x94\xE3\x80\x8D", u"\u53CB\u9054"},
      {"12/03/24, 14:05 - Anna changed the group name from \xC2\xAB" "A\xC2\xBB to \"B\"", u"A"},
      {"12.03.24, 14:05 - Anna hat die Gruppe \xE2\x80\x9E" "Freunde erstellt", u""},
  };
  for (const auto& [notice, name] : notices) {
    EXPECT_EQ(ReadChat(notice + "\n12/03/24, 14:06 - Anna: hi\n").Survey.EarliestGroupName, name) << notice;
  }
}

// A later export of a chat counts only what is new, however the dates were read, whichever phone
// wrote it and whatever was deleted since.
TEST_F(ChatExportRun, ALaterExportCountsOnlyNewMessages) {
  const auto line = [](const std::string& when, const std::string& who, const std::string& text) {
    return when + " - " + who + ": " + text + "\n";
  };
  const std::string a = line("05/01/2021, 9:00 am", "Me", "alpha"), b = line("06/01/2021, 9:00 am", "Me", "bravo"),
                    c = line("07/01/2021, 9:00 am", "Me", "charlie"), other = line("07/01/2021, 9:01 am", "Anna", "hi");
  struct TCase {
    const char* What;
    std::string First, Second;
    std::u16string Tally;  // of the second import
    int Fresh;             // times "Fresh" is counted in the end
  };
  const TCase cases[] = {
      {"days up to 12 (read month first), then a day 20", a + b + other, a + b + other + line("20/01/2021, 9:00 am", "Me", "fresh"),
       u"    new 1, before 2", 1},
      {"the longer export first", a + b + line("20/01/2021, 9:00 am", "Me", "fresh"), a + b, u"    new 0, before 2", 1},
      {"a deleted message in the last minute", a + line("07/01/2021, 9:00 am", "Me", "This message was deleted"),
       a + line("07/01/2021, 9:00 am", "Me", "This message was deleted") + line("07/01/2021, 9:00 am", "Me", "fresh"),
       u"    new 1, before 1", 1},
      {"deleted since it was counted", a + b, a + line("06/01/2021, 9:00 am", "Me", "You deleted this message") + line("08/01/2021, 9:00 am", "Me", "fresh"),
       u"    new 1, before 1", 1},
      {"deleted for me: gone from the export", a + b + c, a + c + line("08/01/2021, 9:00 am", "Me", "fresh"), u"    new 1, before 2", 1},
      {"the export begins later", a + b + c, c + line("08/01/2021, 9:00 am", "Me", "fresh"), u"    new 1, before 1", 1},
      {"Android, then iOS with seconds", a + b,
       "[05/01/2021, 09:00:12] Me: alpha\n[06/01/2021, 09:00:59] Me: bravo\n[08/01/2021, 09:00:01] Me: fresh\n",
       u"    new 1, before 2", 1},
      {"the same minute and words twice", a + a, a + a + a, u"    new 1, before 2", 0},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.What);
    ReleaseStores();
    CountedLedger().Clear();
    const std::string path = Put("WhatsApp Chat with Anna.txt", test.First);
    ASSERT_TRUE(Run(WhatsAppSource, path, u"Me"));
    Put("WhatsApp Chat with Anna.txt", test.Second);
    ASSERT_TRUE(Run(WhatsAppSource, path));
    EXPECT_EQ(FView.Lines[1], test.Tally);
    EXPECT_EQ(CountOf(WhatsAppProtocol, u"Anna - Anna", u"Fresh"), test.Fresh);
    EXPECT_EQ(CountOf(WhatsAppProtocol, u"Anna - Anna", u"Alpha"), test.What == std::string("the same minute and words twice") ? 3 : 1);
    // A third import of the same export counts nothing.
    ASSERT_TRUE(Run(WhatsAppSource, path));
    EXPECT_TRUE(FView.Lines[1].starts_with(u"    new 0,")) << Utf16ToUtf8(FView.Lines[1]);
  }
}

// Which account each chat fills: groups known by their notices and by a name not the other
// sender's, under the name they first had; unpacked iOS folders by the folder's name; several
// names of the user; what a wrongly chosen name counted does not hide the right one's words.
TEST_F(ChatExportRun, EachChatFillsItsOwnAccount) {
  const std::string hikingStart = "01/03/2021, 10:00 - Anna created group \"Hiking Club\"\n"
                                  "01/03/2021, 10:01 - Anna: welcome\n01/03/2021, 10:02 - Me: summit\n";
  Put("WhatsApp Chat with Hiking Club.txt", hikingStart);
  Put("WhatsApp Chat with Anna.txt", "01/03/2021, 11:00 - Anna: hey\n01/03/2021, 11:01 - Me: valley\n");
  Put("WhatsApp Chat - Family/_chat.txt", "[01.03.21, 12:00:00] Anna: dinner\n[01.03.21, 12:00:05] Me: pasta\n");
  Put("WhatsApp Chat - Work/_chat.txt", "[01.03.21, 13:00:00] Bob: report\n[01.03.21, 13:00:05] Me: deadline\n");
  ASSERT_TRUE(Run(WhatsAppSource, FExports.Path(), u"Me"));
  EXPECT_EQ(CountOf(ConferenceProtocol, u"Hiking Club", u"Summit"), 1);
  EXPECT_EQ(CountOf(WhatsAppProtocol, u"Anna - Anna", u"Valley"), 1);
  EXPECT_EQ(CountOf(WhatsAppProtocol, u"Anna - Anna", u"Summit"), 0);
  EXPECT_EQ(CountOf(ConferenceProtocol, u"Family", u"Pasta"), 1);
  EXPECT_EQ(CountOf(ConferenceProtocol, u"Work", u"Deadline"), 1);

  // Renamed, with more members, exported again under the new name.
  std::filesystem::remove(FExports.Path() + "WhatsApp Chat with Hiking Club.txt");
  Put("WhatsApp Chat with Hikers.txt", hikingStart +
                                           "02/03/2021, 09:00 - Anna changed the group name from \"Hiking Club\" to \"Hikers\"\n"
                                           "02/03/2021, 09:01 - Bob: hello\n02/03/2021, 09:02 - Me: ridge\n");
  ASSERT_TRUE(Run(WhatsAppSource, FExports.Path()));
  EXPECT_EQ(CountOf(ConferenceProtocol, u"Hiking Club", u"Summit"), 1);
  EXPECT_EQ(CountOf(ConferenceProtocol, u"Hiking Club", u"Ridge"), 1);
  EXPECT_EQ(FindAccount(ConferenceProtocol, u"Hikers"), nullptr);
  EXPECT_EQ(CountOf(0, u"_total", u"Valley"), 1);

  // The user's name changed inside a chat: both names are the user, and the chat stays Anna's.
  const std::string renamed = Put("WhatsApp Chat with Zoe.txt", "01/04/2021, 10:00 - Zoe: hi\n01/04/2021, 10:01 - Alex: early\n"
                                                                "02/04/2021, 10:01 - Alex D: later\n");
  ASSERT_TRUE(Run(WhatsAppSource, renamed, u"Alex\nAlex D"));
  EXPECT_EQ(CountOf(WhatsAppProtocol, u"Zoe - Zoe", u"Early"), 1);
  EXPECT_EQ(CountOf(WhatsAppProtocol, u"Zoe - Zoe", u"Later"), 1);

  // A wrong name first: the right one is still counted after.
  const std::string club = Put("WhatsApp Chat with Club.txt", "01/05/2021, 10:00 - Bob: ahoy\n01/05/2021, 10:01 - Me: anchor\n"
                                                               "01/05/2021, 10:02 - Anna: hi\n");
  ASSERT_TRUE(Run(WhatsAppSource, club, u"Bob"));
  ASSERT_TRUE(Run(WhatsAppSource, club, u"Me"));
  EXPECT_EQ(FView.Lines[1], u"    new 1, before 0");
  EXPECT_EQ(CountOf(ConferenceProtocol, u"Club", u"Anchor"), 1);
}

// kill -9 at any moment of an import, after autosaves wrote what it had counted so far: the next
// import of the same files ends with every count exactly as one whole import makes it.
TEST_F(ChatExportRun, AKilledImportLosesAndDoublesNothing) {
  const std::map<uint8_t, std::string> folders = {{HistoryFilesSource, "history"}, {TextHistoriesSource, "text"},
                                                  {TelegramSource, "telegram"}, {WhatsAppSource, "whatsapp"}};
  WriteDemoHistoryFolder(FExports.Path() + "history", {3000, 3});
  WriteDemoTextFolder(FExports.Path() + "text", {3000, 4});
  WriteDemoTelegramExport(FExports.Path() + "telegram/result.json", {3000, 5});
  WriteDemoWhatsAppFolder(FExports.Path() + "whatsapp", {3000, 7});
  using TCounts = std::vector<std::pair<std::u16string, int32_t>>;
  const auto totals = [] {
    const WordTable* total = FindAccount(0, u"_total");
    TCounts counts;
    if (total != nullptr) {
      for (const auto& [word, count] : total->InOrder()) counts.emplace_back(word, count);
    }
    return counts;
  };
  // One run in `plugin`; `onTurn` is called at every turn of the message loop.
  const auto run = [&](uint8_t source, const std::string& plugin, const std::function<void()>& onTurn) {
    TImportRun importRun(Translate,
                         TCountingCallbacks{[this](std::u16string& text) { FCleaner.CleanText(text, FSettings, nullptr); },
                                            [this](std::u16string_view token) { return IsIgnoredWord(token, FSettings); }},
                         FView, source, plugin);
    FView.OnLetMessagesRun = onTurn;
    importRun.SetPumpInterval(std::chrono::milliseconds(0));
    std::filesystem::copy_file(FPlugin.Path() + "ysv.so", plugin + "ysv.so", std::filesystem::copy_options::skip_existing);
    importRun.SetDirectory(FExports.Path() + folders.at(source));
    importRun.SetChosenUser(std::u16string(DemoUserName.begin(), DemoUserName.end()));
    importRun.Run();
    FView.OnLetMessagesRun = nullptr;
  };
  for (const auto& [source, folder] : folders) {
    SCOPED_TRACE(folder);
    ReleaseStores();
    CountedLedger().Clear();
    int turns = 0;
    {
      test::TemporaryFolder plugin;
      run(source, plugin.Path(), [&] { ++turns; });
    }
    const TCounts whole = totals();
    ASSERT_FALSE(whole.empty());
    for (int part = 1; part <= 5; ++part) {
      SCOPED_TRACE(part);
      test::TemporaryFolder plugin;
      ReleaseStores();
      CountedLedger().Clear();
      const int killAt = turns * part / 6, saveEvery = std::max(1, turns / 7 + part);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        int turn = 0;
        run(source, plugin.Path(), [&] {
          if (++turn % saveEvery == 0) SaveStores(plugin.Path());
          if (turn == killAt) raise(SIGKILL);
        });
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      LoadStores(plugin.Path());
      run(source, plugin.Path(), [] {});
      EXPECT_EQ(totals(), whole);
    }
  }
}

// An import taken back leaves the counts and the ledger as they were before it, also after a
// quit; once only; and not when an account was edited since.
TEST_F(ChatExportRun, AnImportTakenBackLeavesEverythingAsBefore) {
  using TCounts = std::vector<std::pair<std::u16string, int32_t>>;
  const auto counts = [](uint8_t protocol, std::u16string_view account) {
    TCounts words;
    if (const WordTable* table = FindAccount(protocol, account)) {
      for (const auto& [word, count] : table->InOrder()) words.emplace_back(word, count);
    }
    return words;
  };
  const std::string chat = Put("WhatsApp Chat with Anna.txt", "01/03/2021, 10:00 - Anna: hey\n01/03/2021, 10:01 - Me: hello again\n");
  ASSERT_TRUE(Run(WhatsAppSource, chat, u"Me"));
  EnsureAccount(0, u"_total").Add(u"Kept");
  SaveStores(FPlugin.Path());
  const TCounts totalBefore = counts(0, u"_total");
  const std::string ledgerBefore = CountedLedger().Bytes();

  Put("WhatsApp Chat with Anna.txt", test::ReadBytes(chat) + "02/03/2021, 10:01 - Me: hello later\n");
  ASSERT_TRUE(Run(WhatsAppSource, chat, u"Anna"));  // the wrong name
  EXPECT_EQ(CountOf(0, u"_total", u"Hey"), 1);
  SaveStores(FPlugin.Path());
  ReleaseStores();
  CountedLedger().Clear();
  LastImport() = {};
  LoadStores(FPlugin.Path());  // after a quit

  const std::vector<std::u16string> lines = TakeBackLastImport(FPlugin.Path(), Translate);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], u"Taken back: " + Utf8ToUtf16OrEmpty(chat)) << "the file, not its folder";
  EXPECT_EQ(lines[1], u"None/_total: 1 words taken back");
  EXPECT_EQ(lines[2], u"Conference/Anna: 1 words taken back");
  EXPECT_EQ(counts(0, u"_total"), totalBefore);
  EXPECT_EQ(FindAccount(ConferenceProtocol, u"Anna")->Size(), 0u);
  EXPECT_EQ(CountedLedger().Bytes(), ledgerBefore);
  EXPECT_THROW(TakeBackLastImport(FPlugin.Path(), Translate), std::runtime_error) << "once";
  // The right name's new message is counted, the others were before.
  ASSERT_TRUE(Run(WhatsAppSource, chat, u"Me"));
  EXPECT_EQ(FView.Lines[1], u"    new 1, before 1");
  EXPECT_EQ(CountOf(0, u"_total", u"Later"), 1);

  ASSERT_TRUE(Run(WhatsAppSource, Put("WhatsApp Chat with Bob.txt", "01/03/2021, 10:00 - Me: bobs word\n"), u"Me"));
  FindAccount(WhatsAppProtocol, u"Bob - Bob")->Remove(u"Bobs");  // edited in the statistics
  EXPECT_THROW(TakeBackLastImport(FPlugin.Path(), Translate), std::runtime_error);
  EXPECT_EQ(CountOf(0, u"_total", u"Word"), 1);
}

// Each word ends counted as often as it was written, however the user is named from run to run,
// whichever export of a chat comes first, wherever an import of a chat that an older ledger knows
// by its last time is stopped or killed after a save, and when an import is taken back.
TEST_F(ChatExportRun, EveryWordIsCountedAsOftenAsItWasWritten) {
  TTelegramExport account = AlexsTelegram();
  const std::string accountPath = Put("account/result.json", WriteTelegramExport(account));
  const std::string chatPath = Put("chat/result.json", WriteTelegramExport({false, 0, {account.Chats[0]}}));
  const auto runs = [&](std::vector<std::pair<std::string, std::u16string>> steps) {
    return [this, steps] {
      for (const auto& [path, me] : steps) ASSERT_TRUE(Run(TelegramSource, path, me)) << path;
    };
  };
  std::string whatsapp = "01/03/2021, 09:00 - Anna: hi\n";
  for (int minute = 1; minute <= 8; ++minute) whatsapp += "01/03/2021, 09:0" + std::to_string(minute) + " - Me: word" + (minute == 8 ? " late\n" : "\n");
  const std::string whatsappPath = Put("whatsapp/WhatsApp Chat with Anna.txt", whatsapp);
  // The ledger as imports wrote it before identities were kept: the chat's last time counted.
  const auto olderLedger = [lastTime = ReadChat(whatsapp).Sink.Times.back()] {
    std::vector<std::string> identities;
    for (const auto& [key, value] : CountedLedger().Values()) {
      if (key.starts_with("whatsapp ") && key.find(" :: ") != std::string::npos) identities.push_back(key);
    }
    for (const std::string& key : identities) {
      CountedLedger().Erase(key);
      CountedLedger().Set(key.substr(0, key.find(" :: ")), std::to_string(lastTime) + " 0");
    }
  };
  // An import saved at every turn and stopped at its first own message, then loaded from that
  // save when `savedIn` is given, as after a kill.
  const auto stoppedImport = [this, whatsappPath](const std::string& savedIn) {
    const std::unique_ptr<TImportRun> run = NewRun(WhatsAppSource);
    run->SetPumpInterval(std::chrono::milliseconds(0));
    run->SetDirectory(whatsappPath);
    run->SetChosenUser(u"Me");
    FView.OnLetMessagesRun = [&run, savedIn] {
      CountedLedger().BeforeSave();
      const auto& values = CountedLedger().Values();
      if (std::none_of(values.begin(), values.end(), [](const auto& value) { return value.first.ends_with(" :: Me"); })) return;
      if (!savedIn.empty()) SaveStores(savedIn);
      run->Cancel();
    };
    run->Run();
    FView.OnLetMessagesRun = nullptr;
    if (savedIn.empty()) return;
    ReleaseStores();
    CountedLedger().Clear();
    LoadStores(savedIn);
  };
  const test::TemporaryFolder saved;
  const auto stoppedAfterOlderLedger = [&](const std::string& savedIn) {
    return [&, savedIn] {
      ASSERT_TRUE(Run(WhatsAppSource, whatsappPath, u"Me"));
      olderLedger();
      stoppedImport(savedIn);
      ASSERT_TRUE(Run(WhatsAppSource, whatsappPath, u"Me"));
    };
  };
  struct TCase {
    const char* What;
    std::function<void()> Runs;
    uint8_t Protocol;
    std::u16string Account, Word;
    int Written;
  };
  // A live message counted once the import has counted in the chat's account, then the import
  // taken back.
  const auto liveDuringTakenBackImport = [&] {
    bool counted = false;
    FView.OnLetMessagesRun = [&] {
      if (CountOf(WhatsAppProtocol, u"Anna - Anna", u"Word") == 0 || std::exchange(counted, true)) return;
      std::u16string text = u"live";
      CountWords(text, WhatsAppProtocol, u"Anna - Anna", FSettings);
      CountedLedger().NoteLiveCounting(WhatsAppProtocol, u"Anna - Anna");
    };
    ASSERT_TRUE(Run(WhatsAppSource, whatsappPath, u"Me"));
    FView.OnLetMessagesRun = nullptr;
    TakeBackLastImport(FPlugin.Path(), Translate);
    EXPECT_EQ(CountOf(0, u"_total", u"Word"), 0) << "the import's words are taken back";
    EXPECT_TRUE(CountedLedger().LiveCountingStart(WhatsAppProtocol, u"Anna - Anna")) << "live counting's start stays";
  };
  const TCase cases[] = {
      {"a one-chat export, then the account's", runs({{chatPath, u"Alex"}, {accountPath, u""}}), TelegramProtocol, u"1001 - Anna", u"Привет", 1},
      {"the account's export, then a one-chat export", runs({{accountPath, u""}, {chatPath, u"Alex"}}), TelegramProtocol, u"1001 - Anna", u"Привет", 1},
      {"the user by name, as listed, by id", runs({{chatPath, u"Alex"}, {chatPath, u"Alex [user42]"}, {chatPath, u"user42"}}),
       TelegramProtocol, u"1001 - Anna", u"Привет", 1},
      {"a second name added", runs({{chatPath, u"Alex"}, {chatPath, u"Alex\nAlexander"}}), TelegramProtocol, u"1001 - Anna", u"Привет", 1},
      {"an older ledger's chat, stopped part way", stoppedAfterOlderLedger(""), WhatsAppProtocol, u"Anna - Anna", u"Late", 1},
      {"an older ledger's chat, killed after a save", stoppedAfterOlderLedger(saved.Path()), WhatsAppProtocol, u"Anna - Anna", u"Late", 1},
      {"counted live during an import taken back", liveDuringTakenBackImport, WhatsAppProtocol, u"Anna - Anna", u"Live", 1},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.What);
    ReleaseStores();
    CountedLedger().Clear();
    test.Runs();
    EXPECT_EQ(CountOf(test.Protocol, test.Account, test.Word), test.Written);
  }
}

// Exports in folders below the chosen one; groups of the same name, Saved Messages and deleted
// accounts each in an account of their own; mentions, addresses, phone and card numbers, bot
// commands, tickers and code are not words, and leave the words around them apart; hashtags are
// words; two senders of the same name are told apart by their ids.
TEST_F(ChatExportRun, TelegramChatsAndSendersAreToldApart) {
  TTelegramExportMessage mention = Said(2, "Alex", "");
  mention.Text = {{"mention", "@bob"},           {"plain", " hello "},       {"mention_name", "Bobby"},
                  {"email", "zed@mail.example"}, {"phone", "+49 30 1234567"}, {"bank_card", "4111 1111 1111 1111"},
                  {"bot_command", "/start"},     {"plain", "see"},            {"code", "grep"},
                  {"plain", "above "},           {"pre", "int main"},         {"cashtag", "$usd"},
                  {"link", "example.org"},       {"hashtag", "#travel"}};
  const TTelegramExportChat family{"Family", "private_group", 11, {Said(1, "Alex", "first family"), mention}};
  const TTelegramExportChat otherFamily{"Family", "private_group", 12, {Said(1, "Alex", "second family")}};
  const TTelegramExportChat saved{"", "saved_messages", 13, {Said(1, "Alex", "note to self")}};
  const TTelegramExportChat deleted{"", "personal_chat", 14, {Said(1, "Alex", "gone friend")}};
  Put("ChatExport_2024-01-01/result.json", WriteTelegramExport({true, 42, {family, saved}}));
  Put("older/ChatExport_2023-01-01/result.json", WriteTelegramExport({true, 42, {otherFamily, deleted}}));
  ASSERT_TRUE(Run(TelegramSource, FExports.Path()));
  const std::tuple<uint8_t, std::u16string_view, std::u16string_view> counted[] = {
      {ConferenceProtocol, u"Family", u"First"}, {ConferenceProtocol, u"Family (12)", u"Second"},
      {TelegramProtocol, u"13 - Saved Messages", u"Note"}, {TelegramProtocol, u"14 - Deleted account", u"Gone"},
      {0, u"_total", u"Hello"}, {0, u"_total", u"See"}, {0, u"_total", u"Above"}, {0, u"_total", u"Travel"}};
  for (const auto& [protocol, account, word] : counted) EXPECT_EQ(CountOf(protocol, account, word), 1) << Utf16ToUtf8(account);
  for (std::u16string_view mentioned : {u"Bob", u"@bob", u"Bobby", u"Zed", u"Mail", u"Example", u"Zed@mail.example",
                                          u"Start", u"/start", u"Grep", u"Seegrep", u"Seeabove", u"Int", u"Main", u"Usd", u"Org"}) {
    EXPECT_EQ(CountOf(0, u"_total", mentioned), 0) << Utf16ToUtf8(mentioned);
  }

  TTelegramExportMessage otherAlex = Said(2, "Alex", "theirs");
  otherAlex.FromId = "user7";
  const std::string trip = Put("trip.json", WriteTelegramExport({false, 0, {{"Trip", "private_group", 20, {Said(1, "Alex", "mine"), otherAlex}}}}));
  EXPECT_FALSE(Run(TelegramSource, trip, u"Alex")) << "a name two senders bear is asked again";
  EXPECT_EQ(FSenders, (TSenderCounts{{u"Alex [user42]", 1}, {u"Alex [user7]", 1}}));
  ASSERT_TRUE(Run(TelegramSource, trip, u"Alex [user42]"));
  EXPECT_EQ(CountOf(ConferenceProtocol, u"Trip", u"Mine"), 1);
  EXPECT_EQ(CountOf(ConferenceProtocol, u"Trip", u"Theirs"), 0);

  // Older exports write the sender's id as a number, or none: their senders stay apart.
  const std::tuple<std::string, std::string, TSenderCounts> older[] = {
      {"77", R"(,"from_id":100)", {{u"Alex [user100]", 1}, {u"Bob [user200]", 1}}},
      {"78", "", {{u"Alex", 1}, {u"Bob", 1}}},
  };
  for (const auto& [chatId, fromId, senders] : older) {
    const std::string second = fromId.empty() ? fromId : std::string(R"(,"from_id":200)");
    const std::string path = Put(chatId + ".json", R"({"name":"Old","type":"personal_chat","id":)" + chatId + R"(,"messages":[)"
                                                   R"({"id":1,"type":"message","from":"Alex")" + fromId + R"(,"text":"старый формат"},)"
                                                   R"({"id":2,"type":"message","from":"Bob")" + second + R"(,"text":"чужое"}]})");
    EXPECT_FALSE(Run(TelegramSource, path, u"Nobody"));
    EXPECT_EQ(FSenders, senders);
    ASSERT_TRUE(Run(TelegramSource, path, u"Alex"));
    const std::u16string account = Utf8ToUtf16Replacing(chatId + " - Old");
    EXPECT_EQ(CountOf(TelegramProtocol, account, u"Старый"), 1);
    EXPECT_EQ(CountOf(TelegramProtocol, account, u"Чужое"), 0);
    ASSERT_TRUE(Run(TelegramSource, path, u"Alex"));
    EXPECT_EQ(CountOf(TelegramProtocol, account, u"Старый"), 1) << "counted before";
  }
}

// What is not a chat export gets a line saying why, no list of senders to choose from, and the
// run says that nothing could be read.
TEST_F(ChatExportRun, WhatIsNoChatExportIsSaidSo) {
  struct TCase {
    uint8_t Source;
    std::string Name, Bytes;  // no name: an empty folder
    std::string Reason;
  };
  const TCase cases[] = {
      {WhatsAppSource, "note.txt", "shopping: milk, bread\nand eggs\n", "no line opens with a date and a time"},
      {WhatsAppSource, "photos.zip", WriteZip({{"photo.jpg", "jpeg"}}), ""},
      {WhatsAppSource, "junk.txt", std::string("\x00\xFF\x01 garbage", 11), "no line opens"},
      {WhatsAppSource, "", "", ""},
      {TelegramSource, "a.json", "{\"a\":1}", "not a Telegram export"},
      {TelegramSource, "a.json", "", "not JSON"},
      {TelegramSource, "a.json", "{\"name\": \"x\", \"messages\": [{\"id\": 1,", "not JSON from byte"},
      {TelegramSource, "", "", ""},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name + " " + test.Bytes.substr(0, 20));
    std::filesystem::remove_all(FExports.Path());
    std::filesystem::create_directories(FExports.Path());
    if (!test.Name.empty()) Put(test.Name, test.Bytes);
    // The folder, and the one file chosen: the log names what was chosen.
    for (const std::string& chosen : {FExports.Path(), FExports.Path() + test.Name}) {
      if (test.Name.empty() && chosen != FExports.Path()) continue;
      EXPECT_TRUE(Run(test.Source, chosen, u"Me")) << "nothing to choose";
      EXPECT_TRUE(FNothingRead);
      const std::string log = Utf16ToUtf8(std::accumulate(FView.Lines.begin(), FView.Lines.end(), std::u16string(),
                                                          [](std::u16string all, const std::u16string& line) { return all + line + u"\n"; }));
      EXPECT_NE(log.find((test.Name.empty() ? "no export in " : "nothing read in ") + chosen + "\n"), std::string::npos) << log;
      const size_t fault = log.find("    fault: ");
      if (!test.Name.empty()) {
        EXPECT_NE(fault == std::string::npos ? fault : log.find(test.Reason, fault), std::string::npos) << log;
      }
    }
  }
}

}  // namespace
}  // namespace lexovar
