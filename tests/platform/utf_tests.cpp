// UTF-8 and UTF-16 both ways, ill-formed input included.
#include "platform/utf.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace lexovar {
namespace {

// Each case is checked three ways: the bytes decode to the text, the bytes pass the
// well-formedness check, and the text encodes back to exactly the same bytes. Decoding and
// encoding must therefore be inverses on every well-formed input, including the empty one.
TEST(Utf, WellFormedUtf8Decodes) {
  const struct {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"", u""},
      {"plain ascii text, longer than a block", u"plain ascii text, longer than a block"},
      {"caf\xC3\xA9", u"café"},
      {"\xE2\x82\xAC and \xD0\x81", u"€ and Ё"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"},  // both sides of the surrogate range
      {"12345678\xC3\xA9", u"12345678é"},             // right after a full ASCII block
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  // The last case is built with explicit lengths, so its zero unit stays inside both strings. A
  // length taken from the C string would stop at that zero.
  for (const auto& test : cases) {
    EXPECT_EQ(Utf8ToUtf16(test.bytes), test.text) << test.bytes;
    EXPECT_TRUE(IsWellFormedUtf8(test.bytes)) << test.bytes;
    EXPECT_EQ(Utf16ToUtf8(test.text), test.bytes);
  }
}

// Every case must fail three ways: the strict decoder gives nullopt, the check gives false, and
// the OrEmpty form gives an empty string. Only the replacing decoder yields units. In these cases
// an overlong or out-of-range sequence gives one replacement per byte, while a lead byte cut short
// by a following ASCII byte gives a single replacement for the whole cut-short sequence.
TEST(Utf, IllFormedUtf8IsRejectedOrReplaced) {
  const struct {
    std::string bytes;
    std::u16string replaced;
  } cases[] = {
      {"\xC0\x80", u"\uFFFD\uFFFD"},                  // overlong zero
      {"\xC1\xBF", u"\uFFFD\uFFFD"},                  // overlong ASCII
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},        // overlong three-byte
      {"\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // overlong four-byte
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},        // a surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF5\x80", u"\uFFFD\uFFFD"},
      {"\xFE\xFF", u"\uFFFD\uFFFD"},
      {"ab\xC3", u"ab\uFFFD"},                        // truncated at the end
      {"a\xE2\x82" "b", u"a\uFFFDb"},                 // truncated before ASCII: one replacement
      {"a\xF0\x9F\x98" "b", u"a\uFFFDb"},
      {"\x80x", u"\uFFFDx"},                          // a lone continuation byte
      {"abcdefghijklmnop\xFF", u"abcdefghijklmnop\uFFFD"},  // after two ASCII blocks
  };
  for (const auto& test : cases) {
    // The replaced text is printed on failure because the raw ill-formed bytes would not print
    // readably.
    EXPECT_EQ(Utf8ToUtf16(test.bytes), std::nullopt) << testing::PrintToString(test.replaced);
    EXPECT_FALSE(IsWellFormedUtf8(test.bytes)) << testing::PrintToString(test.replaced);
    // OrEmpty keeps nothing, not even a valid prefix such as "ab" before the cut-short sequence.
    EXPECT_EQ(Utf8ToUtf16OrEmpty(test.bytes), u"");
    EXPECT_EQ(Utf8ToUtf16Replacing(test.bytes), test.replaced);
  }
}

// An unpaired surrogate unit encodes as the replacement character. A low unit followed by a high
// unit is two lone surrogates, not a pair, so each is replaced.
TEST(Utf, LoneSurrogatesEncodeAsTheReplacementCharacter) {
  EXPECT_EQ(Utf16ToUtf8(u"a\xD800"), "a\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(u"\xDC00\xD800x"), "\xEF\xBF\xBD\xEF\xBF\xBDx");
  // AppendUtf8 adds to the end of what the string already holds, so the "kept " prefix must
  // survive.
  std::string out = "kept ";
  AppendUtf8(u"\U0001F600", out);
  EXPECT_EQ(out, "kept \xF0\x9F\x98\x80");
}

TEST(Utf, WideTextBecomesUtf16WithUnitsThatAreNoCharacterReplaced) {
  // The array ends in a zero that the result does not contain. The value above U+FFFF becomes a
  // surrogate pair. The surrogate value and the value past U+10FFFF each become one U+FFFD.
  const wchar_t wide[] = {L'a', 0x0416, 0x1F600, 0xD800, 0x110000, 0};
  EXPECT_EQ(WideToUtf16(wide), u"a\u0416\U0001F600\uFFFD\uFFFD");
}

}  // namespace
}  // namespace lexovar
