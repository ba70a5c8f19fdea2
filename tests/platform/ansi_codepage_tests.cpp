// The code page: Windows-1251 both ways and the best-fit letters.
#include "platform/ansi_codepage.h"

#include <iconv.h>

#include <set>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace lexovar {
namespace {

// The C library's own Windows-1251 table, as an independent reading of the public mapping.
char16_t SystemCp1251(unsigned char byte) {
  iconv_t converter = iconv_open("UTF-16LE", "CP1251");
  if (converter == reinterpret_cast<iconv_t>(-1)) return 0;
  char in = static_cast<char>(byte);
  unsigned char out[4] = {};
  char* inPointer = &in;
  auto* outPointer = reinterpret_cast<char*>(out);
  size_t inLeft = 1, outLeft = sizeof out;
  const size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  return result == static_cast<size_t>(-1) ? 0 : static_cast<char16_t>(out[0] | out[1] << 8);
}

TEST(AnsiCodePage, EveryByteRoundTripsThroughItsOwnCharacter) {
  std::set<char16_t> seen;
  for (unsigned byte = 0; byte < 256; ++byte) {
    const char16_t unit = FromAnsiChar(static_cast<unsigned char>(byte));
    EXPECT_EQ(static_cast<unsigned char>(ToAnsiChar(unit)), byte) << byte;
    seen.insert(unit);
  }
  EXPECT_EQ(seen.size(), 256u);
  std::string all;
  for (unsigned byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  EXPECT_EQ(ToAnsi(FromAnsi(all)), all);
}

TEST(AnsiCodePage, UpperHalfAgreesWithTheSystemTable) {
  if (SystemCp1251(0xC0) == 0) GTEST_SKIP() << "the C library has no CP1251 converter";
  for (unsigned byte = 0x80; byte < 256; ++byte) {
    if (byte == 0x98) continue;
    EXPECT_EQ(FromAnsiChar(static_cast<unsigned char>(byte)), SystemCp1251(static_cast<unsigned char>(byte))) << byte;
  }
  EXPECT_EQ(FromAnsiChar(0x98), u'\u0098');
}

TEST(AnsiCodePage, CharactersThePageLacksGetTheNearestOrAQuestionMark) {
  const struct {
    std::u16string text;
    std::string expected;
  } cases[] = {
      {u"café", "cafe"},
      {u"Ångström naïve Łódź", "Angstrom naive ?odz"},  // Ł has no decomposition
      {u"\u0450\u040D", "\xE5\xC8"},                     // Cyrillic е and И with a grave accent
      {u"Привет, мир", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0"},
      {u"a\u2010b\u2212c", "a-b-c"},
      {u"one\u2009two\u3000three\u1680four", "one two three four"},
      {u"\u2260 \u00BD", "? ?"},  // symbols never take a look-alike that changes their meaning
      {u"中文", "??"},
      {u"x\U0001F600y", "x?y"},  // one character, one question mark
      {u"\xD800z\xDC00", "?z?"},  // lone surrogates
      {u"\xDC00\xD800", "??"},    // a trail before a lead is no pair
      {u"\u20AC\u2116\u0098", "\x88\xB9\x98"},
  };
  for (const auto& test : cases) EXPECT_EQ(ToAnsi(test.text), test.expected) << testing::PrintToString(test.text);
}

TEST(AnsiCodePage, ThroughAnsiKeepsWhatThePageHoldsAndAppendKeepsThePrefix) {
  EXPECT_EQ(ThroughAnsi(u"Ёлка café 中 \U0001F600"), u"Ёлка cafe ? ?");
  std::string out = "head:";
  AppendAnsi(u"é", out);
  EXPECT_EQ(out, "head:e");
}

TEST(AnsiCodePage, UpperCaseCoversLatinAndEveryCyrillicLetterOfThePage) {
  const std::u16string lower = u"abcxyzабвгдеёжзийклмнопрстуфхцчшщъыьэюяђѓљњќћџўјґєїіѕ";
  const std::u16string upper = u"ABCXYZАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЂЃЉЊЌЋЏЎЈҐЄЇІЅ";
  const std::string lowerBytes = ToAnsi(lower), upperBytes = ToAnsi(upper);
  ASSERT_EQ(lowerBytes.find('?'), std::string::npos);
  for (size_t i = 0; i < lowerBytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(lowerBytes[i]);
    EXPECT_EQ(AnsiUpper(byte), static_cast<unsigned char>(upperBytes[i])) << testing::PrintToString(lower.substr(i, 1));
    EXPECT_EQ(AnsiUpper(static_cast<unsigned char>(upperBytes[i])), static_cast<unsigned char>(upperBytes[i]));
  }
  // Not letters, or letters whose capital the page lacks (µ), stay as they are.
  for (const unsigned char same : std::initializer_list<unsigned char>{'1', '?', '@', '[', 0x98, 0xB5, 0xA9, 0xB9, 0xA0}) {
    EXPECT_EQ(AnsiUpperTable()[same], same) << int{same};
  }
}

}  // namespace
}  // namespace lexovar
