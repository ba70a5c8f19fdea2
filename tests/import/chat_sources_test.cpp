// The chat export formats read through the table of chat sources: each export counts the user's
// own words once (the same export again adds nothing, a grown one only its new messages), never
// others' words or the app's notices, leaves mentions, emoji codes and links out, dates what it
// counts, and a damaged file is a log line.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/utf.h"
#include "plugin/chat_sources/chat_source_formats.h"
#include "plugin/chat_sources/chat_text_markup.h"
#include "plugin/chat_sources/discord_export_reader.h"
#include "plugin/chat_sources/messenger_thread_reader.h"
#include "plugin/chat_sources/slack_export_reader.h"
#include "plugin/import/import_source_kind.h"
#include "plugin/store/protocols.h"
#include "plugin/timeline/calendar.h"
#include "plugin/timeline/pending_timeline.h"
#include "tests/import/import_run_fixture.h"
#include "tools/chat_export_writer/chat_export_writer.h"

namespace lexovar {
namespace {

// Builds one exported message numbered n: its id is "1000+n", its time is 1600000000 + n·40000
// seconds, and its type defaults to "Default". For example, Said(2, "Alex", …) gets id "1002" and
// time 1600080000. Consecutive messages are 40000 s (over eleven hours) apart, so each falls in
// its own hour of the timeline.
TSourceExportMessage Said(int n, const std::string& who, const std::string& text, const std::string& type = "Default") {
  // Only the sender named "Alex" gets sender id "42", the id the damaged fixtures and Slack
  // users.json also give Alex; everyone else gets "77".
  const bool me = who == "Alex";
  return {std::to_string(1000 + n), me ? "42" : "77", who, text, 1600000000 + n * 40000, type};
}

// The first export of the chat, and the same chat grown by a message of each side.
std::vector<TSourceExportMessage> Chat(bool grown) {
  // Message 2 mixes a mention, an emoji code and a link with two real words. Message 3 is Alex's
  // pin notice. Message 4 repeats "мир". So the user's own counts are "Мир" 2 and "Привет" 1.
  std::vector<TSourceExportMessage> messages = {
      Said(1, "Anna", "чужие слова"),
      Said(2, "Alex", "привет мир <@77> :party_parrot: https://example.org/a?b"),
      Said(3, "Alex", "закрепил", "ChannelPinnedMessage"),
      Said(4, "Alex", "мир снова"),
  };
  // The grown export keeps messages 1–4 unchanged and appends 5 and 6 with later ids and times. A
  // re-import can therefore add only "новое" and "слово", and Anna's "ещё" must still count
  // nothing.
  if (grown) messages.insert(messages.end(), {Said(5, "Anna", "ещё чужое"), Said(6, "Alex", "новое слово")});
  return messages;
}

// One row per export format, fed to the parameterized ChatSources suite.
struct TFormatCase {
  // Becomes the test-name suffix through the name generator of the instantiation at the end.
  const char* Name;
  // The import kind passed to Run, and the kind ImportSourceOf must tell from the written files.
  uint8_t Source;
  // Together with Account, picks the counts that Own reads and the timeline account looked up.
  uint8_t Protocol;
  std::u16string Account;  // of the chat with Anna
  // Writes the export (grown or not) into the folder; returns the path to import.
  std::function<std::string(const std::string& folder, bool grown)> Write;
  std::string Damaged;  // a file of the format cut short
  // When false, a run without a user name must fail, and the test then names "Alex" itself.
  bool KnowsTheUser = false;  // the export says which sender the user is
};

// Writes a single direct-message channel file; the "[500]" in its name pairs with the expected
// account "500 - Anna". The grown export overwrites the same file, and the folder, not the file,
// is handed to the import.
std::string WriteDiscord(const std::string& folder, bool grown) {
  TDiscordExport exported;
  exported.ChannelName = "Anna";
  exported.Messages = Chat(grown);
  test::WriteBytes(folder + "Direct Messages - Anna [500].json", WriteDiscordExport(exported));
  return folder;
}

// Builds a Messenger thread as that app lays it out: newest message first, its own type names, and
// the messages split across two files.
std::string WriteMessenger(const std::string& folder, bool grown) {
  TMessengerThreadFile thread{"Anna", {"Anna", "Alex"}, Chat(grown)};
  // An attachment notice from Alex, given message 2's id and time. Its type turns into "Generic"
  // below, so only its text can mark it as a notice, and "Attachment" must count 0.
  thread.Messages.insert(thread.Messages.begin() + 1, Said(2, "Alex", "Alex sent an attachment."));
  std::reverse(thread.Messages.begin(), thread.Messages.end());
  // "Default" becomes "Generic"; every other type, here the pin notice, becomes "Subscribe".
  for (TSourceExportMessage& message : thread.Messages) message.Type = message.Type == "Default" ? "Generic" : "Subscribe";
  // A thread's newest messages come in its first file.
  TMessengerThreadFile older = thread;
  // Traced for the first export: after the insert and reversal the order is [4, 3, 2, attachment,
  // 2, 1]… more precisely [4, 3, 2, attachment, 1]. message_1 keeps [4, 3] and message_2 holds [2,
  // attachment, 1]. In the grown export, message_1 becomes [6, 5] and 4 and 3 move into message_2,
  // so messages change files between runs.
  older.Messages.erase(older.Messages.begin(), older.Messages.begin() + 2);
  thread.Messages.resize(2);
  // The thread folder "anna_123" is what the expected account "anna_123 - Anna" starts with.
  const std::string threadFolder = folder + "your_facebook_activity/messages/inbox/anna_123/";
  test::WriteBytes(threadFolder + "message_1.json", WriteMessengerThreadFile(thread));
  test::WriteBytes(threadFolder + "message_2.json", WriteMessengerThreadFile(older));
  return folder;
}

// The chat folder "Anna" gives both halves of the account "Anna - Anna".
std::string WriteSignal(const std::string& folder, bool grown) {
  test::WriteBytes(folder + "Anna/data.json", WriteSignalChatData(Chat(grown)));
  return folder;
}

// The whole workspace goes into one zip archive; the folder holding it is what gets imported.
std::string WriteSlack(const std::string& folder, bool grown) {
  test::WriteBytes(folder + "Workspace export.zip", WriteSlackExport(Chat(grown)));
  return folder;
}

// Each Damaged text holds one complete message from Alex ("раз") and then stops partway through
// the next token. Signal is the only row whose export names the user, as "Me".
const TFormatCase Formats[] = {
    {"Discord", DiscordSource, DiscordProtocol, u"500 - Anna", WriteDiscord,
     R"({"guild": {"id": "0", "name": "Direct Messages"}, "channel": {"id": "500", "type": "DirectTextChat", "name": "Anna"},
        "messages": [{"id": "1", "type": "Default", "content": "раз", "author": {"id": "42", "name": "Alex"}}, {"id": )"},
    {"Messenger", FacebookMessengerSource, FacebookMessengerProtocol, u"anna_123 - Anna", WriteMessenger,
     R"({"participants": [{"name": "Anna"}, {"name": "Alex"}], "messages": [{"sender_name": "Alex", "timestamp_ms": 1600000000000, "content": "раз"}, {"sender)"},
    {"Signal", SignalSource, SignalProtocol, u"Anna - Anna", WriteSignal,
     "{\"date\": \"2024-01-01 10:00:00\", \"sender\": \"Me\", \"body\": \"раз\"}\n{\"date\": \"2024-01-01 10:0", true},
    {"Slack", SlackSource, SlackProtocol, u"D500 - Anna", WriteSlack,
     WriteZip({{"users.json", R"([{"id": "42", "name": "alex", "real_name": "Alex"}])"}, {"channels.json", R"([{"id": "C1", "name": "general"}])"},
               {"general/2024-01-01.json", R"([{"type": "message", "user": "42", "text": "раз", "ts": "1.5"}, {"ty)"}})},
};

// Each parameter gets its own fixture instance, so stores, counts and the exports folder start
// fresh per format and per test.
class ChatSources : public TImportRunFixture, public testing::WithParamInterface<TFormatCase> {
 protected:
  // Words are asked with a capital first letter, although the messages write them in lower case.
  int32_t Own(std::u16string_view word) { return CountOf(GetParam().Protocol, GetParam().Account, word); }
  test::TemporaryFolder FExports;
};

// One export is imported three times in a row. The counts after each run check what the first run
// stored, what the repeat adds and what the grown export adds.
TEST_P(ChatSources, CountsTheUsersOwnWordsOnceAndOnlyNewOnesOfAGrownExport) {
  const TFormatCase& format = GetParam();
  const std::string path = format.Write(FExports.Path(), false);
  // The folder holds only what the Write function put there, so the kind must come from those
  // files alone.
  EXPECT_EQ(ImportSourceOf(path), format.Source) << "told from its content";
  // A format that does not name the user must refuse to import without a name, yet leave the
  // senders it found in FSenders.
  if (!format.KnowsTheUser) {
    EXPECT_FALSE(Run(format.Source, path)) << "the export does not say who the user is";
      ASSERT_FALSE(FSenders.empty());
  }
  // The name "Alex" is passed only when the format needs it; an empty name leaves the choice to
  // the export.
  ASSERT_TRUE(Run(format.Source, path, format.KnowsTheUser ? u"" : u"Alex"));
  EXPECT_EQ(Own(u"Мир"), 2);
  EXPECT_EQ(Own(u"Привет"), 1);
  // "Чужие" is Anna's, "Закрепил" is the pin notice, and "Attachment" is only in the Messenger
  // notice.
  EXPECT_EQ(Own(u"Чужие") + Own(u"Закрепил") + Own(u"Attachment"), 0) << "others' words and the app's notices";
  EXPECT_EQ(Own(u"Party_parrot") + Own(u"Example") + Own(u"Https"), 0) << "emoji codes and links";
  // Dated: the messages' days are in the timeline.
  const auto& accounts = PendingTimeline().Accounts();
  const auto account = accounts.find(TAccountOrder::TView(format.Protocol, format.Account));
  ASSERT_NE(account, accounts.end());
  const auto& hours = account->second.Days.Messages;
  // The hour buckets add up to 2: only Alex's worded messages 2 and 4 are dated. Anna's line, the
  // pin and the attachment notice add nothing.
  EXPECT_EQ(std::accumulate(hours.begin(), hours.end(), int64_t{0}), 2);

  ASSERT_TRUE(Run(format.Source, path)) << "the user is remembered";
  EXPECT_EQ(Own(u"Мир"), 2) << "the same export again adds nothing";
  // Overwrites the first export's files in place with the grown one; the path imported stays the
  // same.
  format.Write(FExports.Path(), true);
  ASSERT_TRUE(Run(format.Source, path));
  EXPECT_EQ(Own(u"Мир"), 2);
  // "Новое" comes only from message 6, so this shows the grown part was read.
  EXPECT_EQ(Own(u"Новое"), 1);
  EXPECT_EQ(Own(u"Ещё"), 0);
  // Only the first log line is checked, and it must report a successful run.
  EXPECT_NE(FView.Lines.front().find(u" ok "), std::u16string::npos) << Utf16ToUtf8(FView.Lines.front());
}

// A damaged file imported after a good one must neither fail the run nor disturb what the good one
// stored.
TEST_P(ChatSources, ADamagedFileIsALogLineAndCountsWhatCameBeforeTheDamage) {
  const TFormatCase& format = GetParam();
  const std::string folder = format.Write(FExports.Path(), false);
  ASSERT_TRUE(Run(format.Source, folder, u"Alex"));
  const int32_t before = Own(u"Мир");
  // Each format gets a file name its reader takes as an export: Signal wants a chat folder holding
  // data.json, Slack an archive, and the others a JSON file.
  const std::string cut = FExports.Path() + (format.Source == SignalSource ? "Cut/data.json" : format.Source == SlackSource ? "cut.zip" : "cut.json");
  test::WriteBytes(cut, format.Damaged);
  // Run still returns true; the damage shows only in the log.
  ASSERT_TRUE(Run(format.Source, cut, u"Alex"));
  ASSERT_FALSE(FView.Lines.empty());
  EXPECT_NE(FView.Lines.front().find(u"damaged"), std::u16string::npos) << Utf16ToUtf8(FView.Lines.front());
  // The damaged file's only complete message holds "раз", so "Мир" must keep the count from the
  // good export.
  EXPECT_EQ(Own(u"Мир"), before) << "what was stored stays";
}

// A text is replaced by its characters read as bytes only when every character is at most U+00FF
// and those bytes form UTF-8. Otherwise it is left alone, as the three unchanged cases show.
TEST(ChatSourceTexts, EscapedUtf8IsRepairedOnlyWhereEveryCharacterIsAByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xC3\x90\xC2\x9F\xC3\x91\xC2\x80\xC3\x90\xC2\xB8", "При"},  // \u00d0\u009f\u00d1\u0080\u00d0\u00b8
      {"caf\xC3\xA9", "caf\xC3\xA9"},  // "café" written right: its bytes are no UTF-8
      {"\xC3\xA2\xC2\x9C\xC2\x93 ок", "\xC3\xA2\xC2\x9C\xC2\x93 ок"},  // a character past U+00FF: already right
      {"plain", "plain"},
  };
  // Each pair is copied, so the repair works on a copy and the constant table stays intact.
  for (auto [text, repaired] : cases) {
    RepairEscapedUtf8(text);
    EXPECT_EQ(text, repaired);
  }
}

// Each piece of markup becomes a single space, so the words on either side stay apart. In "hi
// <@U123> see", the mention turns into one space, giving "hi   see". A link takes its trailing
// comma with it, while an email address, a clock time and a colon after a word are kept.
TEST(ChatSourceTexts, MarkupThatIsNoWordIsLeftOut) {
  const std::pair<std::string, std::string> cases[] = {
      {"hi <@U123> see <https://a.io/x|the page> :smile:", "hi   see    "},
      {"mail me@x.io @anna: see http://a.io, ok", "mail me@x.io   see   ok"},
      {"time 10:30 is fine: yes", "time 10:30 is fine: yes"},
  };
  // Copied by value, as in the previous test, so EraseChatMarkup can change the text.
  for (auto [text, kept] : cases) {
    EraseChatMarkup(text);
    EXPECT_EQ(text, kept);
  }
}

// Texts are copied out of the reading buffer a stretch at a time: long ones, with escapes and
// characters of several bytes, cross the buffer's ends at every kind of byte and come out whole.
TEST(ChatSourceTexts, LongJsonStringsComeOutWholeAcrossTheReadingBuffer) {
  // Collects each message's text as a string of its own, in reading order.
  class TTexts : public IChatSourceSink {
   public:
    std::vector<std::string> Texts;
    void ChatStarted(const TSourceChat&) override {}
    void MessageRead(const TSourceMessage& message) override { Texts.emplace_back(message.Text); }
    void ChatFinished(const TSourceChat&) override {}
    bool Progress(uint64_t) override { return true; }
  };
  // The opening of a guild channel export; the messages are appended to the array below.
  std::string json = R"({"guild": {"name": "G"}, "channel": {"id": "1", "type": "GuildTextChat", "name": "c"}, "messages": [)";
  std::vector<std::string> expected;
  // Twelve texts whose escaped length grows by 977 bytes each, from at least 30011 up to at least
  // 40758. The different lengths make their ends land at different offsets of the reading buffer.
  for (int n = 0; n < 12; ++n) {
    std::string written, text;
    // The loop checks the written size only before each piece, so a text can end up to one piece
    // past its bound.
    for (int piece = 0; written.size() < 30011 + n * 977; ++piece) {
      const std::pair<const char*, const char*> pieces[] = {{"word ", "word "}, {R"(\")", "\""}, {R"(\\)", "\\"},
                                                            {"слово ", "слово "}, {R"(\u0444)", "ф"}, {"\\n", "\n"}};
      written += pieces[piece % 6].first;
      text += pieces[piece % 6].second;
    }
    // Message n gets id n and author id 7, with the escaped text as its content.
    json += (n ? ", " : "") + std::string(R"({"id": ")") + std::to_string(n) + R"(", "author": {"id": "7", "name": "A"}, "content": ")" +
            written + "\"}";
    expected.push_back(text);
  }
  TTexts sink;
  // The source only views its bytes: they must outlive it.
  const std::string whole = json + "]}";
  TMemoryByteSource source(whole);
  ASSERT_TRUE(ReadDiscordExport(source, sink));
  EXPECT_EQ(sink.Texts, expected);
  // The first three texts take at least 30011 + 30988 + 31965 = 92964 bytes, and the fourth at
  // least 32942 more. A cut at 100000 bytes therefore stops inside the fourth text.
  TMemoryByteSource cut(std::string_view(json).substr(0, 100000));
  // The damage is reported by throwing EDamagedExport, not by returning false. The sink already
  // holds texts from the whole read, which this check does not look at.
  EXPECT_THROW(ReadDiscordExport(cut, sink), EDamagedExport) << "a text cut off by the end of the file";
}

// A Slack archive may list its days in any order (newest first, channels mixed): each channel is
// still read in order of date, the days it holds before their turn kept aside as they are passed.
TEST(ChatSourceTexts, SlackDaysAreReadInOrderOfDateWhateverTheArchivesOrder) {
  // Records the reading as "name: text text. " per chat, so the expected string shows both the
  // order of chats and the order of messages.
  class TOrder : public IChatSourceSink {
   public:
    std::string Read;
    void ChatStarted(const TSourceChat& chat) override { Read += chat.Name + ":"; }
    void MessageRead(const TSourceMessage& message) override { Read += " " + std::string(message.Text); }
    void ChatFinished(const TSourceChat&) override { Read += ". "; }
    bool Progress(uint64_t) override { return true; }
  };
  // A day file with one message whose text names its channel and day, so the record shows which
  // day was read when.
  const auto day = [](const std::string& text) { return R"([{"type": "message", "user": "U1", "text": ")" + text + R"(", "ts": "1.5"}])"; };
  // The entries come newest first, with the two channels interleaved.
  const std::string archive = WriteZip({{"users.json", R"([{"id": "U1", "name": "a"}])"}, {"channels.json", "[]"},
                                        {"b/2024-01-03.json", day("b3")}, {"a/2024-01-02.json", day("a2")},
                                        {"b/2024-01-02.json", day("b2")}, {"a/2024-01-01.json", day("a1")},
                                        {"b/2024-01-01.json", day("b1")}});
  TOrder sink;
  ASSERT_TRUE(ReadSlackExportBytes(archive, sink));
  // Each channel's days come out in date order. Here b, whose day is listed first in the archive,
  // is read first.
  EXPECT_EQ(sink.Read, "Slack #b: b1 b2 b3. Slack #a: a1 a2. ");
}

// Message times are dated by the zone's offset, which is learnt once a quarter hour: across every
// change of offset in a year, in zones that change by an hour, by half an hour and not at all
// (at 5:45 from UTC), they must be what the C library says.
TEST(ChatSourceTimes, UnixTimesAreLocalAcrossTheZonesChanges) {
  // The zone in force before the test is put back at the end, so later tests see the same local
  // time.
  const std::string zoneBefore = std::getenv("TZ") ? std::getenv("TZ") : "";
  for (const char* zone : {"Europe/Berlin", "Australia/Lord_Howe", "Asia/Kathmandu"}) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    tzset();
    LocalStampOfUnixTime(0);  // a quarter hour that no moment below shares: the new zone is asked
    // The expected stamp is built from the C library's local time for the same moment.
    const auto expected = [](std::time_t moment) {
      std::tm local{};
      localtime_r(&moment, &local);
      return LocalStamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    };
    const std::time_t yearStart = 1672531200;  // 2023-01-01 UTC
    long offsetBefore = 0;
    int changes = 0;
    // The year is walked one quarter hour at a time, 365 × 86400 / 900 = 35040 steps, to find each
    // change of offset.
    for (std::time_t quarter = yearStart; quarter < yearStart + 365 * 86400; quarter += 900) {
      std::tm local{};
      localtime_r(&quarter, &local);
      // The first quarter is always checked; after that, only quarters whose offset differs from
      // the previous quarter's.
      if (quarter != yearStart && local.tm_gmtoff == offsetBefore) continue;
      offsetBefore = local.tm_gmtoff;
      changes += quarter != yearStart;
      // Moments in a row around the start of the year and each change, as messages come.
      for (std::time_t moment = quarter - 7200; moment < quarter + 7200; moment += 59) {
        ASSERT_EQ(LocalStampOfUnixTime(moment), expected(moment)) << moment;
      }
    }
    // Kathmandu keeps one offset all year; Berlin and Lord Howe each change twice, on their own
    // dates.
    EXPECT_EQ(changes, std::string_view(zone) == "Asia/Kathmandu" ? 0 : 2);
  }
  zoneBefore.empty() ? unsetenv("TZ") : setenv("TZ", zoneBefore.c_str(), 1);
  tzset();
  // Asks for moment 0 again, as at the top of the loop, so the zone just restored is asked afresh
  // and not the last one tested.
  LocalStampOfUnixTime(0);
}

// An archive entry named with "../" must not stop the run; it is only reported.
TEST_F(TImportRunFixture, ASlackEntryThatReachesOutsideTheArchiveIsALogLine) {
  test::TemporaryFolder exports;
  test::WriteBytes(exports.Path() + "w.zip", WriteZip({{"users.json", "[]"}, {"channels.json", "[]"},
                                                      {"../general/2024-01-01.json", "[]"}}));
  ASSERT_TRUE(Run(SlackSource, exports.Path() + "w.zip", u"Alex"));
  ASSERT_GE(FView.Lines.size(), 2u);
  // The first line reports the archive as damaged; a later line names the entry that reaches
  // outside.
  EXPECT_NE(FView.Lines[0].find(u"damaged"), std::u16string::npos);
  EXPECT_NE(FView.Lines[2].find(u"reaches outside"), std::u16string::npos) << Utf16ToUtf8(FView.Lines[2]);
}

// Exports as apps write them beyond the plain message: notices in the phone's language, replies,
// edits, bots, shares, quotes, attachments alone, and groups that share a name. Only the user's
// own words count, each once.
TEST_F(TImportRunFixture, OnlyTheUsersOwnWordsCountInExportsAsAppsWriteThem) {
  // The count expected for one word in one account after the case's import.
  struct TCount {
    uint8_t Protocol;
    std::u16string Account;
    std::u16string Word;
    int32_t Expected;
  };
  struct TCase {
    const char* Name;
    uint8_t Source;
    // Written under the case's exports folder, creating subfolders such as the thread's inbox
    // path.
    std::vector<std::pair<std::string, std::string>> Files;  // path in the folder, bytes
    std::vector<TCount> Counts;
  };
  // The same thread path serves Messenger directly and Instagram under "your_instagram_activity/".
  const std::string thread = "messages/inbox/anna_9/message_1.json";
  // Builds a "general" channel of the guild "Club" with one message from Alex. The message id is
  // the channel id followed by "1", and the category appears in the file but not in the expected
  // account.
  const auto discordChannel = [](const std::string& id, const std::string& category, const std::string& words) {
    return R"({"guild": {"id": "1", "name": "Club"}, "channel": {"id": ")" + id + R"(", "type": "GuildTextChat", "category": ")" +
           category + R"(", "name": "general"}, "messages": [{"id": ")" + id + R"(1", "type": "Default", "content": ")" + words +
           R"(", "author": {"id": "42", "name": "Alex"}}]})";
  };
  // Messenger: only the message with no file, photo or sticker counts; the three notices, in the
  // phone's language, count nothing. Slack: thread replies, edits and /me count once each; bot
  // posts, file shares, joins and channel marks count nothing. Discord: a second "#general" is
  // told apart by its id. Discord numbers: the file is damaged at the numeric content, so nothing
  // after it counts. Signal: quotes, deleted messages and other senders' words count nothing.
  const TCase cases[] = {
      {"Messenger from a phone in Russian and Spanish", FacebookMessengerSource,
       {{thread, R"({"participants": [{"name": "Anna"}, {"name": "Alex"}], "messages": [
           {"sender_name": "Alex", "timestamp_ms": 1600000004000, "content": "Alex envi\u00c3\u00b3 un archivo adjunto.", "files": [{"uri": "f.pdf"}], "type": "Generic"},
           {"sender_name": "Alex", "timestamp_ms": 1600000003000, "content": "\u00d0\u0090\u00d0\u00bb\u00d0\u00b5\u00d0\u00ba\u00d1\u0081 \u00d0\u00be\u00d1\u0082\u00d0\u00bf\u00d1\u0080\u00d0\u00b0\u00d0\u00b2\u00d0\u00b8\u00d0\u00bb \u00d1\u0084\u00d0\u00be\u00d1\u0082\u00d0\u00be.", "photos": [{"uri": "p.jpg"}], "type": "Generic"},
           {"sender_name": "Alex", "timestamp_ms": 1600000002000, "content": "Alex hat einen Sticker gesendet.", "sticker": {"uri": "s.png"}, "type": "Generic"},
           {"sender_name": "Alex", "timestamp_ms": 1600000001000, "content": "\u00d0\u00b6\u00d0\u00b8\u00d0\u00b2\u00d1\u008b\u00d0\u00b5 \u00d1\u0081\u00d0\u00bb\u00d0\u00be\u00d0\u00b2\u00d0\u00b0", "type": "Generic"}],
         "title": "Anna", "thread_path": "inbox/anna_9"})"}},
       {{FacebookMessengerProtocol, u"anna_9 - Anna", u"Живые", 1}, {FacebookMessengerProtocol, u"anna_9 - Anna", u"Отправил", 0},
        {FacebookMessengerProtocol, u"anna_9 - Anna", u"Archivo", 0}, {FacebookMessengerProtocol, u"anna_9 - Anna", u"Sticker", 0}}},
      {"Instagram with reactions and a share", InstagramSource,
       {{"your_instagram_activity/" + thread, R"({"participants": [{"name": "Anna"}, {"name": "Alex"}], "messages": [
           {"sender_name": "Alex", "timestamp_ms": 1600000002000, "content": "", "share": {"link": "https://x.io/p", "share_text": "foreign caption"}},
           {"sender_name": "Alex", "timestamp_ms": 1600000001000, "content": "own words", "reactions": [{"reaction": "\u00e2\u009d\u00a4", "actor": "Anna"}]}],
         "title": "Anna"})"}},
       {{InstagramProtocol, u"anna_9 - Anna", u"Own", 1}, {InstagramProtocol, u"anna_9 - Anna", u"Foreign", 0},
        {InstagramProtocol, u"anna_9 - Anna", u"Caption", 0}}},
      {"Slack threads, edits, bots, files, /me, channel marks, and a direct message only the user wrote in", SlackSource,
       {{"w.zip", WriteZip({{"users.json", R"([{"id": "U42", "name": "alex", "real_name": "Alex"}, {"id": "U77", "name": "anna", "real_name": "Anna"}])"},
                            {"channels.json", R"([{"id": "C1", "name": "general"}])"},
                            {"dms.json", R"([{"id": "D7", "created": 1704100000, "members": ["U42", "U77"]}])"},
                            {"D7/2024-01-01.json", R"([{"type": "message", "user": "U42", "text": "lonely", "ts": "1704100000.000100"}])"},
                            {"general/2024-01-01.json", R"([
           {"type": "message", "user": "U42", "text": "<!here> <#C1|general> parent", "ts": "1704100000.000100", "thread_ts": "1704100000.000100", "reply_count": 1, "replies": [{"user": "U42", "ts": "1704100001.000200"}]},
           {"type": "message", "user": "U42", "text": "reply &amp; more", "ts": "1704100001.000200", "thread_ts": "1704100000.000100", "parent_user_id": "U42"},
           {"type": "message", "user": "U42", "text": "fixed", "ts": "1704100002.000300", "edited": {"user": "U42", "ts": "1704100009.000000"}},
           {"type": "message", "subtype": "bot_message", "bot_id": "B1", "username": "deploy", "text": "deployed", "ts": "1704100003.000400"},
           {"type": "message", "user": "U42", "bot_id": "B2", "text": "automatic", "ts": "1704100004.000500"},
           {"type": "message", "subtype": "file_share", "user": "U42", "text": "<@U42> uploaded a file: <https://f.io|notes>", "ts": "1704100005.000600"},
           {"type": "message", "subtype": "me_message", "user": "U42", "text": "waves", "ts": "1704100006.000700"},
           {"type": "message", "subtype": "channel_join", "user": "U42", "text": "<@U42> has joined the channel", "ts": "1704100007.000800"}])"}})}},
       {{ConferenceProtocol, u"Slack #general", u"Parent", 1}, {ConferenceProtocol, u"Slack #general", u"Reply", 1},
        {ConferenceProtocol, u"Slack #general", u"Fixed", 1}, {ConferenceProtocol, u"Slack #general", u"Waves", 1},
        {ConferenceProtocol, u"Slack #general", u"Here", 0}, {ConferenceProtocol, u"Slack #general", u"Deployed", 0},
        {ConferenceProtocol, u"Slack #general", u"Automatic", 0}, {ConferenceProtocol, u"Slack #general", u"Uploaded", 0},
        {ConferenceProtocol, u"Slack #general", u"Joined", 0}, {SlackProtocol, u"D7 - Anna", u"Lonely", 1}}},
      {"Discord replies, attachments alone, and #general in two categories", DiscordSource,
       {{"a.json", discordChannel("700", "Text", "first channel")},
        {"b.json", R"({"guild": {"id": "1", "name": "Club"}, "channel": {"id": "800", "type": "GuildTextChat", "category": "Games", "name": "general"},
           "messages": [{"id": "81", "type": "Reply", "content": "second channel", "author": {"id": "42", "name": "Alex"}, "reference": {"messageId": "80"}},
             {"id": "82", "type": "Default", "content": "", "author": {"id": "42", "name": "Alex"}, "attachments": [{"fileName": "cat.png"}], "embeds": [{"title": "embedded"}], "stickers": [{"name": "wave"}]},
             {"id": "83", "type": "ThreadCreated", "content": "started", "author": {"id": "42", "name": "Alex"}}]})"}},
       {{ConferenceProtocol, u"Club / #general", u"First", 1}, {ConferenceProtocol, u"Club / #general", u"Second", 0},
        {ConferenceProtocol, u"Club / #general (800)", u"Second", 1}, {ConferenceProtocol, u"Club / #general (800)", u"Embedded", 0},
        {ConferenceProtocol, u"Club / #general (800)", u"Started", 0}}},
      {"Discord numbers where strings belong: an author id in full is that id, any other damages the file there", DiscordSource,
       {{"c.json", R"({"guild": {"id": "0", "name": "Direct Messages"}, "channel": {"id": "9", "type": "DirectTextChat", "name": "Bob"},
           "messages": [{"id": "1", "type": "Default", "content": "numbered author", "author": {"id": 42, "name": "Alex"}},
             {"id": "3", "type": "Default", "content": 12345, "author": {"id": "42", "name": "Alex"}},
             {"id": "4", "type": "Default", "content": "rounded author", "author": {"id": 4.2e1, "name": "Alex"}},
             {"id": "5", "type": "Default", "content": "after damage", "author": {"id": "42", "name": "Alex"}}]})"}},
       {{DiscordProtocol, u"9 - Bob", u"Numbered", 1}, {DiscordProtocol, u"9 - Bob", u"12345", 0},
        {DiscordProtocol, u"9 - Bob", u"Rounded", 0}, {DiscordProtocol, u"9 - Bob", u"Damage", 0}}},
      {"Signal quotes, deletions and reactions", SignalSource,
       {{"Bob/data.json",
         "{\"date\": \"2024-01-01 10:00:00\", \"sender\": \"Bob\", \"body\": \"question\"}\n"
         "{\"date\": \"2024-01-01 10:01:00\", \"sender\": \"Me\", \"body\": \"answer\", \"quote\": \"question quoted\", \"reactions\": [{\"emoji\": \"+\", \"author\": \"Bob\"}]}\n"
         "{\"date\": \"2024-01-01 10:02:00\", \"sender\": \"Me\", \"body\": \"regret\", \"deleted\": true}\n"}},
       {{SignalProtocol, u"Bob - Bob", u"Answer", 1}, {SignalProtocol, u"Bob - Bob", u"Question", 0},
        {SignalProtocol, u"Bob - Bob", u"Quoted", 0}, {SignalProtocol, u"Bob - Bob", u"Regret", 0}}},
  };
  // All cases run in one fixture, so each is reported with its name.
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    // Stores are released and the ledger emptied before each case, so nothing from the previous
    // case carries over into its counts.
    ReleaseStores();
    CountedLedger().Clear();
    test::TemporaryFolder exports;
    for (const auto& [path, bytes] : test.Files) test::WriteBytes(exports.Path() + path, bytes);
    // The whole folder is imported with "Alex" as the user, whatever the format.
    ASSERT_TRUE(Run(test.Source, exports.Path(), u"Alex"));
    for (const TCount& count : test.Counts) {
      // Stored under the name as a file can take it ("Club / #general": "Club  #general").
      EXPECT_EQ(CountOf(count.Protocol, StripFileNameChars(count.Account), count.Word), count.Expected)
          << Utf16ToUtf8(count.Account) << " " << Utf16ToUtf8(count.Word);
    }
  }
}

// Telegram and WhatsApp messages are dated too, each by its own time.
TEST_F(TImportRunFixture, TelegramAndWhatsAppImportsAreDated) {
  test::TemporaryFolder exports;
  // A single plain-text message from Alex in the chat with Anna, which has id 7.
  TTelegramExportMessage said{1, false, "Alex", "user42", {{"plain", "привет"}}};
  test::WriteBytes(exports.Path() + "result.json", WriteTelegramExport({true, 42, {{"Anna", "personal_chat", 7, {said}}}}));
  // Two messages on different days. Only the first is Alex's, so its time, 2019-05-06 07:08:00, is
  // the one dated.
  test::WriteBytes(exports.Path() + "chat.txt", WriteWhatsAppChat({TWhatsAppStyle::DaySlashed, false, false,
                                                                    {{2019, 5, 6, 7, 8, 0, "Alex", "привет"},
                                                                     {2019, 5, 7, 7, 9, 0, "Anna", "чужое"}}}));
  // Telegram runs without a name, while WhatsApp needs "Alex".
  ASSERT_TRUE(Run(TelegramSource, exports.Path() + "result.json"));
  ASSERT_TRUE(Run(WhatsAppSource, exports.Path() + "chat.txt", u"Alex"));
  const auto& accounts = PendingTimeline().Accounts();
  // A stamp is written as YYYYMMDDhhmmss: 20190506070800 is WhatsApp's first message, from year
  // 2019 to second 0.
  for (const auto& [protocol, key, stamp] : {std::tuple{TelegramProtocol, u"7 - Anna", 20210304050607}, {WhatsAppProtocol, u"Anna - Anna", 20190506070800}}) {
    const auto account = accounts.find(TAccountOrder::TView(protocol, key));
    ASSERT_NE(account, accounts.end()) << Utf16ToUtf8(key);
    const auto& hours = account->second.Days.Messages;
    // Each account has exactly one dated message; for WhatsApp, Anna's line is not dated.
    EXPECT_EQ(std::accumulate(hours.begin(), hours.end(), int64_t{0}), 1);
    // That message must sit in the hour-of-week bucket of its own stamp.
    EXPECT_EQ(hours[HourOfWeek(WallClockOfStamp(stamp))], 1) << "dated by the message's own time";
  }
}

// Each format runs under its own name, such as ChatSources.…/Discord.
INSTANTIATE_TEST_SUITE_P(Formats, ChatSources, testing::ValuesIn(Formats),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace lexovar
