// The chat exports: the WhatsApp line shapes and the Telegram shapes as the readers see them, and
// the import run that counts the user's own words of them into the store, chooses accounts,
// asks who the user is, and reads on past bad input.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/engine/text_cleaner.h"
#include "plugin/engine/word_counting.h"
#include "plugin/import/import_run.h"
#include "plugin/import/telegram_export_reader.h"
#include "plugin/import/zip_chat_entry.h"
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
    Messages.emplace_back(message.Sender, message.Text);
    Times.push_back(message.Time);
  }
  bool Progress(uint64_t) override { return true; }

  TSentMessages Messages;
  std::vector<int64_t> Times;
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
  read.Result = ReadWhatsAppChat(source, read.Survey.DayFirst, read.Sink);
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
                {2020, 12, 31, 13, 8, 0, "Alex", "<Media omitted>"},
                {2020, 12, 31, 13, 9, 0, "Anna", "<Без медиафайлов>"},
                {2020, 12, 31, 13, 9, 0, "Anna", "Данное сообщение удалено"},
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

// An opening line followed by more text than any message holds: what came before is handed on,
// then the reading stops rather than gathering the rest in memory.
TEST(WhatsAppReader, AMessageThatNeverEndsStopsTheReading) {
  std::string chat = "31/12/2020, 10:00 - A: before\n31/12/2020, 10:01 - A: start\n";
  const std::string line(1000, 'x');
  while (chat.size() < MaxWhatsAppMessageUnits + 2 * line.size()) chat += line + "\n";
  TMemoryByteSource source(chat);
  TRecordingSink sink;
  EXPECT_THROW(ReadWhatsAppChat(source, true, sink), EDamagedExport);
  EXPECT_EQ(sink.Messages, (TSentMessages{{u"A", u"before"}}));
}

TEST(WhatsAppReader, ChatNamesAndZipEntries) {
  EXPECT_EQ(WhatsAppChatName("WhatsApp Chat with Anna.txt"), u"Anna");
  EXPECT_EQ(WhatsAppChatName("Чат WhatsApp с Олег.txt"), u"Олег");
  EXPECT_EQ(WhatsAppChatName("WhatsApp Chat - Book club.zip"), u"Book club");
  EXPECT_EQ(WhatsAppChatName("family.txt"), u"family");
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

// The ids a hostile export gives: whole numbers within 64 bits are read, any other number in
// an id's place damages the export, and numbers the reader passes over never matter.
TEST(TelegramReader, IdsAreWholeNumbersWithin64Bits) {
  struct TIds : ITelegramExportSink {
    void OwnerFound(std::string_view fromId) override { Owner = fromId; }
    void ChatStarted(const TTelegramChat& chat) override { Ids.push_back(chat.Id); }
    void MessageRead(const TTelegramMessage& message) override { Ids.push_back(message.Id); }
    void ChatFinished() override {}
    bool Progress(uint64_t) override { return true; }
    std::string Owner;
    std::vector<int64_t> Ids;
  };
  const std::string read = R"({"personal_information": {"user_id": 4.2e1},
      "id": 1e3, "messages": [{"id": 9223372036854775807, "duration_seconds": 8.88889e+33,
      "location_information": {"latitude": 55.75}}, {"id": -9223372036854775808}]})";
  TMemoryByteSource source(read);
  TIds ids;
  ASSERT_TRUE(ReadTelegramExport(source, ids));
  EXPECT_EQ(ids.Owner, "user42");
  EXPECT_EQ(ids.Ids, (std::vector<int64_t>{1000, INT64_MAX, INT64_MIN}));

  for (const std::string bad : {R"({"id": 1, "messages": [{"id": 8.88889e+33}]})",
                                R"({"id": 1.5, "messages": []})", R"({"id": -9.3e18, "messages": []})",
                                R"({"personal_information": {"user_id": 9223372036854775808}})"}) {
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
  parts.Text = {{"plain", "смотри "}, {"link", "ссылка"}, {"bold", " жирно"}};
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
  EXPECT_EQ(FSenders, (TSenderCounts{{u"Alex", 3}, {u"Anna", 1}}));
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
    EXPECT_EQ(FSenders, (TSenderCounts{{u"Alex W", 1}, {u"Bob", 1}}));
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

}  // namespace
}  // namespace lexovar
