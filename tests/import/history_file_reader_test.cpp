// The binary history file reader: records, account keys and damaged files.
#include "plugin/import/history_file_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/import/protocol_from_file_name.h"
#include "tools/history_writer/history_writer.h"

namespace lexovar {
namespace {

// Keeps what the reader hands on; texts are decoded back (the encoding is its own inverse).
class TCollectingSink : public IHistoryFileSink {
 public:
  // The plain texts of own messages, in the order they were handed on, including empty ones.
  std::vector<std::string> OwnTexts;
  // Each own message overwrites this, so it holds the key of the last one.
  std::u16string AccountKey;
  // Set when the header is read, even for files with no own messages.
  std::u16string HeaderKey;
  // The first test shows that the last position equals the file's size, so each position marks the
  // end of its record.
  std::vector<uint64_t> Positions;
  std::vector<std::string> Records;
  // When RecordRead has seen this many records it returns false. SIZE_MAX means it never stops.
  size_t StopAfterRecords = SIZE_MAX;

  // Every test reads with protocol 3, so any other protocol reaching the sink is a failure.
  void CountOwnMessage(std::string_view encodedText, std::u16string_view accountKey, uint8_t protocol) override {
    EXPECT_EQ(protocol, 3);
    OwnTexts.push_back(EncodeForYsvDecode11(encodedText));
    AccountKey = accountKey;
  }
  void HeaderRead(std::u16string_view accountKey) override { HeaderKey = accountKey; }
  // Returning false asks the reader to cancel after this record.
  bool RecordRead(uint64_t position, std::string_view record) override {
    Positions.push_back(position);
    Records.emplace_back(record);
    return Positions.size() < StopAfterRecords;
  }
};

// Five records, four of them own (first field true), including an empty text and one of 70 bytes.
// Two have their last field set, and the only incoming one has a non-empty third field.
THistoryFile SampleFile() {
  THistoryFile file;
  file.Identifier = "123456789";
  file.Name = "Анна";
  file.Records = {{true, "привет мир", "", false},
                  {false, "incoming text", "tag", false},
                  {true, "long form", "12345678", true},
                  {true, "", "", false},
                  {true, std::string(70, 'z'), "", true}};
  return file;
}

TEST(HistoryFileReader, HandsOnOwnMessagesOfEveryFormAndReportsEachRecord) {
  const std::string bytes = WriteHistoryFile(SampleFile());
  TCollectingSink sink;
  EXPECT_TRUE(ReadHistoryFile(bytes, 3, sink));
  // The incoming record is not handed on, so the four own texts remain in record order.
  EXPECT_EQ(sink.OwnTexts, (std::vector<std::string>{"привет мир", "long form", "", std::string(70, 'z')}));
  // The key joins the header's identifier and name with " - ".
  EXPECT_EQ(sink.AccountKey, u"123456789 - Анна");
  EXPECT_EQ(sink.HeaderKey, u"123456789 - Анна");
  ASSERT_EQ(sink.Positions.size(), 5u);
  EXPECT_EQ(sink.Positions.back(), bytes.size());
  // The records' bytes, joined, are the file after its header.
  std::string records;
  for (const std::string& record : sink.Records) records += record;
  EXPECT_EQ(records, bytes.substr(bytes.size() - records.size()));
  // Each record's length is the gap between consecutive positions. For example, record 2 spans
  // Positions[1] to Positions[2].
  for (size_t index = 1; index < sink.Records.size(); ++index) {
    EXPECT_EQ(sink.Records[index].size(), sink.Positions[index] - sink.Positions[index - 1]);
  }
}

TEST(HistoryFileReader, ReadsBigEndianLengthsInBothForms) {
  // Header "id"/"nm", then a record with the 2-byte length 00 05 and one with 00 00 00 05.
  std::string file = "YSV" + std::string(41, '\0') + std::string("\x00\x02id\x00\x02nm", 8);
  const std::string encoded = EncodeForYsvDecode11("hello");
  const std::string lead(16, '\0');
  const std::string middle = std::string("\x00\x00", 2) + std::string(4, '\0') + "\x01" + std::string(4, '\0');
  file += lead + middle + std::string("\x00\x05", 2) + encoded;
  // The same text follows a 4-byte length here. Both records must yield "hello", so the reader
  // accepts both widths.
  file += lead + middle + std::string("\x00\x00\x00\x05", 4) + encoded;
  TCollectingSink sink;
  EXPECT_TRUE(ReadHistoryFile(file, 3, sink));
  EXPECT_EQ(sink.OwnTexts, (std::vector<std::string>{"hello", "hello"}));
  EXPECT_EQ(sink.AccountKey, u"id - nm");
}

// One damage that WriteHistoryFile applies to the sample, whether reading must throw, and how many
// own texts are handed on before the reading ends.
struct TDamageCase {
  const char* Name;
  THistoryDamage Damage;
  bool Damaged;
  size_t OwnTextsBeforeEnd;
};

class HistoryFileDamage : public testing::TestWithParam<TDamageCase> {};

TEST_P(HistoryFileDamage, KeepsWhatCameBeforeTheDamage) {
  THistoryFile file = SampleFile();
  file.Damage = GetParam().Damage;
  TCollectingSink sink;
  const std::string bytes = WriteHistoryFile(file);
  // HeaderPastEnd is the one damage read as a file that ends in its header: reading returns true
  // and nothing is counted.
  if (GetParam().Damaged) {
    EXPECT_THROW(ReadHistoryFile(bytes, 3, sink), EDamagedHistoryFile);
  } else {
    EXPECT_TRUE(ReadHistoryFile(bytes, 3, sink));
  }
  EXPECT_EQ(sink.OwnTexts.size(), GetParam().OwnTextsBeforeEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, HistoryFileDamage,
    testing::Values(TDamageCase{"WrongMagic", THistoryDamage::WrongMagic, true, 0},
                    TDamageCase{"HeaderPastEnd", THistoryDamage::HeaderLengthPastEnd, false, 0},
                    TDamageCase{"HeaderOver3000", THistoryDamage::HeaderTextTooLong, true, 0},
                    TDamageCase{"TagOfNine", THistoryDamage::TagLengthNine, true, 3},
                    TDamageCase{"TextPastEnd", THistoryDamage::TextLengthPastEnd, true, 3},
                    TDamageCase{"TruncatedRecord", THistoryDamage::TruncatedRecord, true, 4}),
    [](const testing::TestParamInfo<TDamageCase>& info) { return info.param.Name; });

// Empty input, two bytes, or a lower-case "ysv" magic all throw. Exactly "YSV", a full header, or
// a header short by one byte all read as complete with no records.
TEST(HistoryFileReader, ShortFilesEndInTheirHeader) {
  TCollectingSink sink;
  EXPECT_THROW(ReadHistoryFile("", 3, sink), EDamagedHistoryFile);
  EXPECT_THROW(ReadHistoryFile("YS", 3, sink), EDamagedHistoryFile);
  EXPECT_THROW(ReadHistoryFile("ysv" + std::string(60, '\0'), 3, sink), EDamagedHistoryFile);
  EXPECT_TRUE(ReadHistoryFile("YSV", 3, sink));
  THistoryFile headerOnly = SampleFile();
  headerOnly.Records.clear();
  const std::string header = WriteHistoryFile(headerOnly);
  EXPECT_TRUE(ReadHistoryFile(header, 3, sink));
  EXPECT_TRUE(ReadHistoryFile(header.substr(0, header.size() - 1), 3, sink));
  EXPECT_TRUE(sink.OwnTexts.empty());
  EXPECT_TRUE(sink.Positions.empty());
}

// The identifier is cut at its zero byte to "12". The name "\xC3" is a lone UTF-8 lead byte, so it
// becomes empty.
TEST(HistoryFileReader, CutsHeaderTextsAtZeroAndEmptiesIllFormedOnes) {
  THistoryFile file = SampleFile();
  file.Identifier = std::string("12\0junk", 7);
  file.Name = "\xC3";
  TCollectingSink sink;
  EXPECT_TRUE(ReadHistoryFile(WriteHistoryFile(file), 3, sink));
  EXPECT_EQ(sink.AccountKey, u"12 - ");
}

// The first record is own, so one text arrives before the sink's false ends the reading with
// false.
TEST(HistoryFileReader, StopsWhenTheSinkCancels) {
  TCollectingSink sink;
  sink.StopAfterRecords = 1;
  EXPECT_FALSE(ReadHistoryFile(WriteHistoryFile(SampleFile()), 3, sink));
  EXPECT_EQ(sink.OwnTexts.size(), 1u);
  EXPECT_EQ(sink.Positions.size(), 1u);
}

// What one reading handed on and how it ended.
struct TReading {
  std::vector<std::string> OwnTexts;
  std::vector<uint64_t> Positions;
  std::u16string AccountKey;
  std::string Outcome;  // "complete", "cancelled" or the damage's message

  // Defaulted equality compares all four fields, so one EXPECT_EQ checks a whole reading.
  bool operator==(const TReading&) const = default;
};

// A short account of a reading: its texts may be 64 KB long.
void PrintTo(const TReading& reading, std::ostream* out) {
  *out << reading.OwnTexts.size() << " own texts, " << reading.Positions.size() << " records, " << reading.Outcome;
}

// Turns a thrown EDamagedHistoryFile into its message, so damaged and complete readings compare as
// plain values.
TReading ReadInBlocks(std::string_view bytes, size_t blockBytes) {
  TCollectingSink sink;
  TMemoryByteSource source(bytes);
  std::string outcome;
  try {
    outcome = ReadHistoryFile(source, 3, sink, blockBytes) ? "complete" : "cancelled";
  } catch (const EDamagedHistoryFile& damage) {
    outcome = damage.what();
  }
  return {sink.OwnTexts, sink.Positions, sink.AccountKey, outcome};
}

// Every field and text straddles a block somewhere, a text of the longest length many blocks;
// each damage is found at the same byte.
TEST(HistoryFileReader, ReadsTheSameInBlocksOfAnySize) {
  const std::string longest(65535, 'x');
  THistoryFile longTexts = SampleFile();
  longTexts.Records = {{true, longest, "", false}, {true, "short", "", false}, {true, longest, "12345678", true}};
  std::vector<std::string> files = {WriteHistoryFile(longTexts)};
  // With the default block size, both long texts come through whole around the short one.
  EXPECT_EQ(ReadInBlocks(files.front(), HistoryFileBlockBytes).OwnTexts, (std::vector<std::string>{longest, "short", longest}));
  for (const THistoryDamage damage : {THistoryDamage::None, THistoryDamage::WrongMagic, THistoryDamage::HeaderLengthPastEnd,
                                      THistoryDamage::HeaderTextTooLong, THistoryDamage::TagLengthNine,
                                      THistoryDamage::TextLengthPastEnd, THistoryDamage::TruncatedRecord}) {
    THistoryFile file = SampleFile();
    file.Damage = damage;
    files.push_back(WriteHistoryFile(file));
  }
  for (const std::string& bytes : files) {
    // Reading the whole file as one block gives the reference that every smaller block size must
    // match, including the damage message.
    const TReading whole = ReadInBlocks(bytes, bytes.size());
    for (const size_t blockBytes : {1, 2, 3, 7, 64, 4096}) {
      EXPECT_EQ(ReadInBlocks(bytes, blockBytes), whole) << "blocks of " << blockBytes << ": " << whole.Outcome;
    }
  }
}

// A known prefix may carry trailing digits (InfICQ2, mra12), and case does not matter (INFICQ). A
// prefix such as ICQ or Jabber2x, a leading underscore, or a name with no underscore gives 0.
TEST(ProtocolFromFileName, ReadsThePrefixBeforeTheFirstUnderscore) {
  const std::pair<std::u16string_view, uint8_t> cases[] = {
      {u"InfICQ_123456789.ysv", 2}, {u"InfICQ2_123456789.ysv", 2}, {u"Jabber_name.ysv", 3},
      {u"JabberQIP_a_b.ahf", 1},    {u"MRA_x@mail.ru.ysv", 4},     {u"mra12_x.ysv", 4},
      {u"INFICQ_1.ysv", 2},         {u"ICQ_123.ysv", 0},           {u"_123.ysv", 0},
      {u"History.ysv", 0},          {u"ICQ_1.ysv", 0},             {u"123_456.ysv", 0},
      {u"Jabber2x_1.ysv", 0}};
  for (const auto& [name, protocol] : cases) {
    EXPECT_EQ(ProtocolFromFileName(name), protocol) << std::string(name.begin(), name.end());
  }
}

}  // namespace
}  // namespace lexovar
