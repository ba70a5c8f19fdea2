// Text files: byte-order marks, code-page text, line ends and decoding in pieces.
#include "platform/text_file.h"

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace lexovar {
namespace {

using Lines = std::vector<std::u16string>;

TEST(TextFile, DecodeTextFollowsTheByteOrderMark) {
  const struct {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {std::string("\xFF\xFE" "a\0\x16\x04", 6), u"aЖ"},
      {std::string("\xFE\xFF\0a\x04\x16", 6), u"aЖ"},
      {std::string("\xFF\xFE" "a\0b", 5), u"a"},  // an odd trailing byte is no unit
      {"\xFF\xFE", u""},
      {"\xEF\xBB\xBF" "caf\xC3\xA9", u"café"},
      {"\xEF\xBB\xBF" "a\xC3", u"a\uFFFD"},
      {"\xC0\xE1 \xA8", u"Аб Ё"},  // no mark: the ANSI code page
      {"\xFF", u"я"},
      {"\xEF\xBB", u"п»"},
      {"", u""},
  };
  for (const auto& test : cases) EXPECT_EQ(DecodeText(test.bytes), test.text) << testing::PrintToString(test.text);
}

// A file read in blocks: wherever the blocks are cut (inside the byte-order mark, a UTF-8
// sequence, an ill-formed one, a UTF-16 unit), the pieces decode to the whole text.
TEST(TextFile, TextDecodedInPiecesEqualsTheWholeText) {
  const std::string texts[] = {
      std::string("\xFF\xFE" "a\0\x16\x04\x3D\xD8\x00\xDEz", 11), std::string("\xFE\xFF\0a\x04\x16\xD8\x3D\xDE\x00", 10),
      "\xEF\xBB\xBF" "caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80 \xE2\x82 \xC3 \xED\xA0\x80 \x80\xF0\x9F\x98",
      "\xC0\xE1 \xA8\r\n", "\xEF\xBB", "a"};
  for (const std::string& bytes : texts) {
    const std::u16string whole = DecodeText(bytes);
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      TTextDecoder decoder;
      std::u16string text;
      decoder.Append(std::string_view(bytes).substr(0, cut), false, text);
      decoder.Append(std::string_view(bytes).substr(cut), true, text);
      EXPECT_EQ(text, whole) << testing::PrintToString(bytes) << " cut at " << cut;
    }
    TTextDecoder byteByByte;
    std::u16string text;
    for (const char byte : bytes) byteByByte.Append(std::string_view(&byte, 1), false, text);
    byteByByte.Append({}, true, text);
    EXPECT_EQ(text, whole) << testing::PrintToString(bytes) << " byte by byte";
  }
}

TEST(TextFile, SplitLinesAtEveryKindOfLineBreak) {
  const struct {
    std::u16string text;
    Lines lines;
  } cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\r\nb\r\n", {u"a", u"b"}},
      {u"a\rb\nc", {u"a", u"b", u"c"}},
      {u"\n", {u""}},
      {u"a\n\nb", {u"a", u"", u"b"}},
      {u"a\n\r", {u"a", u""}},  // LF then CR are two breaks
      {u"\r\n\r\n", {u"", u""}},
      {u"a=1\r\n\r\n", {u"a=1", u""}},
  };
  for (const auto& test : cases) EXPECT_EQ(SplitLines(test.text), test.lines) << testing::PrintToString(test.text);
}

TEST(TextFile, ReadTextFileLinesReadsAFileOrNamesTheOneItCannotRead) {
  test::TemporaryFolder folder;
  const std::string path = folder.Path() + "store.dat";
  test::WriteBytes(path, std::string("\xFF\xFE" "a\0=\0" "1\0\r\0\n\0", 12));
  EXPECT_EQ(ReadTextFileLines(path), Lines{u"a=1"});
  const std::string missing = folder.Path() + "missing.dat";
  EXPECT_THAT([&] { ReadTextFileLines(missing); },
              testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr(missing)));
}

}  // namespace
}  // namespace lexovar
