// The text history reader: own blocks, headers, encodings and lines cut across blocks.
#include "plugin/import/text_history_reader.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text_file.h"
#include "plugin/import/text_lines.h"
#include "tests/support/test_support.h"
#include "tools/history_writer/history_writer.h"

namespace lexovar {
namespace {

using TCounted = std::vector<std::pair<std::u16string, std::u16string>>;  // account key, line

// Collects what the reader hands to the sink: each counted own line and each own block's header
// under its account key. Lines counts every LineRead call, and a false return from LineRead is how
// the reader is told to stop.
class TCollectingSink : public ITextHistorySink {
 public:
  TCounted Counted;
  TCounted OwnHeaders;
  uint64_t Lines = 0;
  // Left at its maximum, LineRead keeps returning true for any test input.
  uint64_t StopAfterLines = UINT64_MAX;

  void OwnBlockStarted(std::u16string_view header, std::u16string_view accountKey) override {
    OwnHeaders.emplace_back(std::u16string(accountKey), header);
  }
  void CountOwnLine(std::u16string& line, std::u16string_view accountKey) override {
    Counted.emplace_back(std::u16string(accountKey), line);
  }
  // The count rises before the comparison, so with StopAfterLines = 3 the first two calls return
  // true and the third returns false.
  bool LineRead() override { return ++Lines < StopAfterLines; }
};

// Copies of the marker lines, so tests can append to them or cut them with substr.
const std::u16string Own(OwnBlockMarkerLine);
const std::u16string Other(OtherBlockMarkerLine);

// Ends every line with CR LF, the last one too. Expects the reader to succeed and to report
// exactly one LineRead per input line; returns only the counted lines.
TCounted Read(const std::vector<std::u16string>& lines, std::u16string_view baseName = u"123456") {
  std::u16string text;
  for (const std::u16string& line : lines) text += line + u"\r\n";
  TCollectingSink sink;
  EXPECT_TRUE(ReadTextHistory(text, baseName, sink));
  EXPECT_EQ(sink.Lines, lines.size());
  return sink.Counted;
}

TEST(TextHistoryReader, CountsOwnMessageLinesUnderTheContactOfTheFile) {
  // Counted lines keep a trailing space: "first line" becomes "first line " and the empty line
  // becomes " ". Neither the preamble, the other block's text nor the header line after the own
  // marker is counted.
  EXPECT_EQ(Read({u"preamble", Other, u"Contact (12:00:00 1/01/2007)", u"not mine", Own, u"Me (12:01:00 1/01/2007)",
                  u"first line", u"", u"second line"}),
            (TCounted{{u"123456 - Contact", u"first line "}, {u"123456 - Contact", u" "},
                      {u"123456 - Contact", u"second line "}}));
}

TEST(TextHistoryReader, TakesTheContactNameFromTheHeaderLine) {
  // The key is the base name, " - ", and the header up to its last parenthesis. "Name(12:00)"
  // gives "Nam", so the character before the parenthesis is dropped even when it is not a space.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Contact (work) (12:00)", u"123456 - Contact (work)"},
      {u"Contact without time", u"123456 - Contact without time"},
      {u"(12:00)", u"123456 - "},
      {u"Name(12:00)", u"123456 - Nam"},
  };
  for (const auto& [header, key] : cases) {
    EXPECT_EQ(Read({Other, header, Own, u"me", u"text"}), (TCounted{{key, u"text "}}));
  }
}

TEST(TextHistoryReader, OwnLinesBeforeTheFirstContactHeaderGoToThatContact) {
  // Own lines before any contact header are counted under the first contact header found later.
  // With no contact header in the file at all, the name part of the key is empty ("file - ").
  EXPECT_EQ(Read({Own, u"Me", u"early", Other, u"Anna (1)", u"hi", Own, u"Me", u"late", Other, u"Bob (2)", Own,
                  u"Me", u"last"}),
            (TCounted{{u"123456 - Anna", u"early "}, {u"123456 - Anna", u"late "}, {u"123456 - Bob", u"last "}}));
  EXPECT_EQ(Read({Own, u"Me", u"alone"}, u"file"), (TCounted{{u"file - ", u"alone "}}));
}

TEST(TextHistoryReader, TellsEachOwnBlockByItsHeaderAndAccount) {
  std::u16string text;
  for (const std::u16string& line : {Own, std::u16string(u"Me (1)"), std::u16string(u"early"), Other,
                                     std::u16string(u"Anna (2)"), Own, std::u16string(u"Me (3)"), Own,
                                     std::u16string(u"Me (4)")}) {
    // Uses bare "\n" breaks, unlike Read. The first own block is already under Anna, whose header
    // comes after it.
    text += line + u"\n";
  }
  TCollectingSink sink;
  EXPECT_TRUE(ReadTextHistory(text, u"123456", sink));
  EXPECT_EQ(sink.OwnHeaders, (TCounted{{u"123456 - Anna", u"Me (1)"}, {u"123456 - Anna", u"Me (3)"}, {u"123456 - Anna", u"Me (4)"}}));
}

TEST(TextHistoryReader, MarkersMatchExactly) {
  EXPECT_TRUE(Read({u"no marker at all", u"text"}).empty());
  // With a trailing space, or two hyphens short, a marker line is an ordinary line.
  EXPECT_EQ(Read({Other, u"Anna (1)", Own, u"Me", Own + u" ", u"counted", Own.substr(2), Other + u" "}),
            (TCounted{{u"123456 - Anna", Own + u"  "}, {u"123456 - Anna", u"counted "},
                      {u"123456 - Anna", Own.substr(2) + u" "}, {u"123456 - Anna", Other + u"  "}}));
  // A marker right after a marker: the second one opens the block, not a header line.
  EXPECT_EQ(Read({Other, Own, u"Me", u"text"}), (TCounted{{u"123456 - ", u"text "}}));
}

// The lines are the marker, "Me", "line one" and "line two". "line one" is still counted before
// its LineRead returns false, and the reader returns false without reaching "line two".
TEST(TextHistoryReader, StopsWhenTheSinkCancels) {
  TCollectingSink sink;
  sink.StopAfterLines = 3;
  EXPECT_FALSE(ReadTextHistory(Own + u"\nMe\nline one\nline two\n", u"f", sink));
  EXPECT_EQ(sink.Counted, (TCounted{{u"f - ", u"line one "}}));
}

// The count taken before a run must equal the lines the run walks, in every encoding and with
// every kind of line break.
TEST(TextHistoryReader, CountedLinesEqualTheLinesRead) {
  // An empty preamble line, a contact block ending in an empty line and an own block of three
  // lines; exactly those three own lines are counted in every encoding and break.
  TTextHistory history;
  history.Preamble = {u"", u"preamble"};
  history.Blocks = {{false, u"Анна (12:00)", {u"привет", u""}}, {true, u"Me (12:01)", {u"ответ", u"", u"ещё"}}};
  for (const TTextEncoding encoding :
       {TTextEncoding::Ansi, TTextEncoding::Utf8, TTextEncoding::Utf16Le, TTextEncoding::Utf16Be}) {
    for (const std::u16string lineBreak : {u"\r\n", u"\n", u"\r"}) {
      history.Encoding = encoding;
      history.LineBreak = lineBreak;
      const std::string bytes = WriteTextHistory(history);
      TCollectingSink sink;
      EXPECT_TRUE(ReadTextHistory(DecodeText(bytes), u"f", sink));
      // CountTextHistoryLines works on the raw bytes, so this ties its count to the lines the
      // reader walks after decoding.
      EXPECT_EQ(CountTextHistoryLines(bytes), sink.Lines);
      EXPECT_EQ(sink.Counted.size(), 3u);
    }
  }
  // Irregular byte inputs; only the two counts are compared, and the reader's result is ignored.
  // The last two are built with explicit lengths because they hold NUL bytes.
  const std::string rawTexts[] = {"", "a\r\n\r\nb", "a\n\rb\n", "\xEF\xBB\xBF" "a\xC3\n\xE2\x82\r\n\xF0",
                                  std::string("\xFF\xFE" "a\0\r\0\r", 7), std::string("\xFE\xFF\0\n\0", 5)};
  for (const std::string& bytes : rawTexts) {
    TCollectingSink sink;
    ReadTextHistory(DecodeText(bytes), u"f", sink);
    EXPECT_EQ(CountTextHistoryLines(bytes), sink.Lines) << bytes;
  }
}

// A text cut into pieces anywhere (inside a CR LF too) gives the lines and the count of the whole.
TEST(TextHistoryReader, LinesCutInPiecesEqualTheLinesOfTheWhole) {
  for (const std::u16string_view text : {u"a\r\nb", u"a\n\rb\n", u"\r\n\r\n", u"a\r\r\nbc\n\nd\r", u"", u"abc"}) {
    std::vector<std::u16string> whole;
    ForEachLine(text, [&](std::u16string_view line) { return whole.emplace_back(line), true; });
    // Every cut from 0 to text.size() inclusive is tried, so both empty pieces and a cut between
    // CR and LF occur. Only the second Add is marked final.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      std::vector<std::u16string> cutLines;
      // The comma expression stores the line and returns true, so walking never stops early.
      const auto collect = [&](std::u16string_view line) { return cutLines.emplace_back(line), true; };
      TLineCutter cutter;
      cutter.Add(text.substr(0, cut), false, collect);
      cutter.Add(text.substr(cut), true, collect);
      EXPECT_EQ(cutLines, whole) << testing::PrintToString(std::u16string(text)) << " cut at " << cut;
      TLineCounter<char16_t> counter;
      counter.Add(text.substr(0, cut));
      counter.Add(text.substr(cut));
      EXPECT_EQ(counter.Lines(), whole.size());
    }
  }
}

// A history several blocks long: read from disk block by block it gives the same counted lines,
// line count and lines read as the whole decoded text, in every encoding.
TEST(TextHistoryReader, FileReadInBlocksEqualsTheWholeText) {
  TTextHistory history;
  // 30000 blocks alternate own and contact, with varied names and non-ASCII text so the encodings
  // differ in size.
  for (int i = 0; i < 30000; ++i) {
    history.Blocks.push_back({i % 2 == 0, i % 2 == 0 ? u"Me (1)" : u"Анна " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u" (2)",
                              {u"строка номер " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)), u"line €"}});
  }
  test::TemporaryFolder folder;
  for (const TTextEncoding encoding : {TTextEncoding::Ansi, TTextEncoding::Utf8, TTextEncoding::Utf16Le}) {
    history.Encoding = encoding;
    const std::string bytes = WriteTextHistory(history);
    // More than two file blocks, so reading from disk crosses at least two block borders.
    ASSERT_GT(bytes.size(), 2 * TextHistoryBlockBytes);
    const std::string path = folder.Path() + "history.txt";
    test::WriteBytes(path, bytes);
    TCollectingSink whole;
    EXPECT_TRUE(ReadTextHistory(DecodeText(bytes), u"f", whole));
    // A cancel check that always returns true, so nothing is cut short.
    const TTextHistoryFile file(path, [] { return true; });
    TCollectingSink inBlocks;
    EXPECT_TRUE(ReadTextHistory([&file](const TOnLine& onLine) { return file.WalkLines(onLine); }, u"f", inBlocks));
    EXPECT_EQ(inBlocks.Counted, whole.Counted);
    EXPECT_EQ(inBlocks.Lines, whole.Lines);
    EXPECT_EQ(file.CountLines(), std::optional<uint64_t>(whole.Lines));
  }
}

// The cancel check between blocks stops the line count, the look-ahead for the first contact and
// the reading, each within its block.
TEST(TextHistoryReader, StopsBetweenBlocksWhenCancelled) {
  TTextHistory history;
  history.Blocks.assign(40000, {true, u"Me (1)", {u"one own line"}});
  test::TemporaryFolder folder;
  const std::string path = folder.Path() + "history.txt";
  test::WriteBytes(path, WriteTextHistory(history));
  size_t blocks = 0;
  // The check returns true only on its first call, so the second call stops the count, which then
  // gives no value.
  const TTextHistoryFile file(path, [&blocks] { return ++blocks < 2; });
  EXPECT_EQ(file.CountLines(), std::nullopt);
  EXPECT_EQ(blocks, 2u);
  // Without a contact header the look-ahead walks on until it is stopped.
  blocks = 0;
  TCollectingSink sink;
  // Every block is own, so the look-ahead for a contact walks on until the second check stops it,
  // before any line is reported.
  EXPECT_FALSE(ReadTextHistory([&file](const TOnLine& onLine) { return file.WalkLines(onLine); }, u"f", sink));
  EXPECT_EQ(blocks, 2u);
  EXPECT_EQ(sink.Lines, 0u);
}

}  // namespace
}  // namespace lexovar
