// The decoder library as the plug-in meets it: loaded from the plug-in folder and bound by name.
#include <cstdio>
#include <memory>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/dynamic_library.h"
#include "platform/utf.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

using Decoder = const char16_t* (*)(const char*);
using LengthDecoder = const char16_t* (*)(const char*, int32_t);

// The build-directory macro is joined with no separator, so it must end in one; every test loads
// the library from this path, and LibraryExportsExactlyTheDecoders also lists its symbols.
const std::string LibraryPath = std::string(LEXOVAR_PLUGIN_BUILD_DIR) + "ysv.so";

// One decoder's definition: the position term P(k), the byte map Q(x), and the same two steps
// as one formula of the input byte, as the table of transforms states them.
struct Transform {
  // The exported symbol that Bind looks up.
  const char* name;
  // Added to the input byte at 1-based position k, after Mod256 has reduced it.
  int64_t (*position)(int64_t k);
  int64_t (*map)(int64_t x);
  // Must equal map(b + position(k)) modulo 256: Encode inverts this column while the checks use
  // ApplyDefinition, which uses the other two, so any disagreement between them fails the decode
  // tests.
  int64_t (*combined)(int64_t b, int64_t k);
};

// A C++ remainder keeps the sign of a negative value, so 256 is added before the second remainder:
// -15 gives -15, then 241, then 241.
uint8_t Mod256(int64_t value) { return static_cast<uint8_t>(((value % 256) + 256) % 256); }

// Thirteen entries, one for each single-argument decoder; order matters because
// LengthFormDecodesZeroBytesAsData takes YSVDecode11 as Transforms[10]. Example row YSVDecode3: 31
// - (b + k + 5) = 26 - b - k, the combined column.
const Transform Transforms[] = {
    {"YSVDecode1", [](int64_t k) { return k - 15; }, [](int64_t x) { return x + 117; }, [](int64_t b, int64_t k) { return b + k + 102; }},
    {"YSVDecode2", [](int64_t k) { return 3 * k; }, [](int64_t x) { return 205 - x; }, [](int64_t b, int64_t k) { return 205 - b - 3 * k; }},
    {"YSVDecode3", [](int64_t k) { return k + 5; }, [](int64_t x) { return 31 - x; }, [](int64_t b, int64_t k) { return 26 - b - k; }},
    {"YSVDecode4", [](int64_t k) { return k % 5; }, [](int64_t x) { return x + 238; }, [](int64_t b, int64_t k) { return b + k % 5 + 238; }},
    {"YSVDecode5", [](int64_t k) { return k / 5; }, [](int64_t x) { return 178 - x; }, [](int64_t b, int64_t k) { return 178 - b - k / 5; }},
    {"YSVDecode6", [](int64_t k) { return k + 1; }, [](int64_t x) { return x + 1; }, [](int64_t b, int64_t k) { return b + k + 2; }},
    {"YSVDecode7", [](int64_t k) { return 2 * k; }, [](int64_t x) { return 72 - x; }, [](int64_t b, int64_t k) { return 72 - b - 2 * k; }},
    {"YSVDecode8", [](int64_t k) { return k / 2; }, [](int64_t x) { return x + 169; }, [](int64_t b, int64_t k) { return b + k / 2 + 169; }},
    {"YSVDecode9", [](int64_t k) { return k; }, [](int64_t x) { return 255 - x; }, [](int64_t b, int64_t k) { return 255 - b - k; }},
    {"YSVDecode10", [](int64_t k) { return k % 15; }, [](int64_t x) { return x + 1; }, [](int64_t b, int64_t k) { return b + k % 15 + 1; }},
    {"YSVDecode11", [](int64_t k) { return k - 1; }, [](int64_t x) { return 254 - x; }, [](int64_t b, int64_t k) { return 255 - b - k; }},
    {"YSVDecode12", [](int64_t k) { return k + 3; }, [](int64_t x) { return x + 130; }, [](int64_t b, int64_t k) { return b + k + 133; }},
    {"YSVDecode13", [](int64_t k) { return k / 2; }, [](int64_t x) { return 255 - x; }, [](int64_t b, int64_t k) { return 255 - b - k / 2; }},
};

// Step 2 of a decoder, from its definition.
std::string ApplyDefinition(const Transform& transform, std::string_view bytes) {
  std::string result;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto k = static_cast<int64_t>(i + 1);
    // The byte is read unsigned, so 0x9D counts as 157, not -99.
    const uint8_t shifted = Mod256(static_cast<uint8_t>(bytes[i]) + Mod256(transform.position(k)));
    result.push_back(static_cast<char>(Mod256(transform.map(shifted))));
  }
  return result;
}

// The input byte at position k that a decoder turns into `wanted`, from the one-formula column.
char EncodeByte(const Transform& transform, char wanted, size_t k) {
  // Every combined formula is b, or minus b, plus a term in k, so exactly one b in 0..255 matches
  // modulo 256 and the search ends within 256 steps. For YSVDecode11 at k = 1 with 'a' (97)
  // wanted, 255 - b - 1 = 97 gives b = 157.
  int b = 0;
  while (Mod256(transform.combined(b, static_cast<int64_t>(k))) != static_cast<uint8_t>(wanted)) ++b;
  return static_cast<char>(b);
}

// The result may hold zero bytes, and a caller that passes it as a C string is cut off there.
std::string Encode(const Transform& transform, std::string_view utf8) {
  std::string encoded;
  for (size_t i = 0; i < utf8.size(); ++i) encoded.push_back(EncodeByte(transform, utf8[i], i + 1));
  return encoded;
}

// Repeats a piece of ASCII and multi-byte characters until it reaches at least 700 bytes, so
// positions run past 256 and 512 and any term that grows with k wraps modulo 256.
std::string LongText() {
  std::string text;
  while (text.size() < 700) text += "Word \xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE \xF0\x9F\x98\x80 ";
  return text;
}

class Decoders : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(FLibrary.Load(LibraryPath)) << LibraryPath; }
  // The casts assume each export has the matching C signature; the tests compare a missing name's
  // result with nullptr.
  Decoder Bind(const char* name) const { return reinterpret_cast<Decoder>(FLibrary.Symbol(name)); }
  LengthDecoder BindWithLength() const { return reinterpret_cast<LengthDecoder>(FLibrary.Symbol("YSVDecode11N")); }

  DynamicLibrary FLibrary;
};

TEST_F(Decoders, EachUndoesItsTransformUpToTheFirstZeroByte) {
  const std::string texts[] = {"Hello, world", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "a\xF0\x9F\x98\x80z",
                               LongText()};
  // Counts the pairs whose encoding holds no zero byte, so that the full round trip was checked.
  int wholeTexts = 0;
  for (const Transform& transform : Transforms) {
    const Decoder decode = Bind(transform.name);
    ASSERT_NE(decode, nullptr) << transform.name;
    for (const std::string& text : texts) {
      const std::string encoded = Encode(transform, text);
      // A decoder reads a C string, so only the bytes before the first zero reach it.
      const std::string passed = encoded.substr(0, encoded.find('\0'));
      const std::u16string decoded = decode(passed.c_str());
      // Even when the cut splits a multi-byte character, the expected text goes through the same
      // definition and conversion, plus the trailing space that every decoder appends.
      EXPECT_EQ(decoded, Utf8ToUtf16OrEmpty(ApplyDefinition(transform, passed)) + u" ") << transform.name;
      if (passed.size() < encoded.size()) continue;
      EXPECT_EQ(decoded, Utf8ToUtf16OrEmpty(text) + u" ") << transform.name;
      ++wholeTexts;
    }
  }
  // Of the 52 transform and text pairs, more than 13 must survive without a zero byte.
  EXPECT_GT(wholeTexts, 13);
}

TEST_F(Decoders, EmptyOrIllFormedGivesASingleSpace) {
  for (const Transform& transform : Transforms) {
    const Decoder decode = Bind(transform.name);
    EXPECT_EQ(std::u16string(decode("")), u" ") << transform.name;
    EXPECT_EQ(std::u16string(decode(nullptr)), u" ") << transform.name;
    // Each sequence is ill-formed UTF-8; Encode runs it back through the transform, so the
    // decoder's own step produces it.
    for (const char* illFormed : {"ab\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
      EXPECT_EQ(std::u16string(decode(Encode(transform, illFormed).c_str())), u" ") << transform.name << " " << illFormed;
    }
  }
}

TEST_F(Decoders, KnownBytesAndThePositionTermWrappingAt256) {
  // YSVDecode11 is 255 - b - k: 255 - 157 - 1 = 97 ('a'), 255 - 155 - 2 = 98, 255 - 153 - 3 = 99.
  EXPECT_EQ(std::u16string(Bind("YSVDecode11")("\x9D\x9B\x99")), u"abc ");  // 157, 155, 153
  // At k = 256 the terms of YSVDecode9 (k) and YSVDecode2 (3k) add nothing: the last byte
  // decodes by the byte map alone.
  const struct {
    const char* name;
    char lastByte;  // Q⁻¹('a')
  } cases[] = {{"YSVDecode9", static_cast<char>(255 - 'a')}, {"YSVDecode2", static_cast<char>(205 - 'a')}};
  for (const auto& test : cases) {
    // Dereferenced without a check, so both names must stay in Transforms.
    const Transform& transform = *std::find_if(std::begin(Transforms), std::end(Transforms),
                                               [&](const Transform& t) { return std::string(t.name) == test.name; });
    // 255 letters whose encodings hold no zero byte, then the byte under test.
    std::string letters;
    // Where 'a' would encode to zero, 'b' is used: the formula is one-to-one in b, so a different
    // wanted byte cannot also encode to zero there.
    for (size_t k = 1; k <= 255; ++k) letters += EncodeByte(transform, 'a', k) == '\0' ? 'b' : 'a';
    // The appended byte sits at position 256, where k and 3k, 256 and 768, are both 0 modulo 256.
    const std::string input = Encode(transform, letters) + test.lastByte;
    ASSERT_EQ(input.find('\0'), std::string::npos);
    EXPECT_EQ(std::u16string(Bind(test.name)(input.c_str())), Utf8ToUtf16OrEmpty(letters) + u"a ") << test.name;
  }
  // YSVDecode4 adds 1, 2, 3, 4, 0 at positions 1 to 5: 0x73 + 1 + 238 is "b" (mod 256).
  EXPECT_EQ(std::u16string(Bind("YSVDecode4")("\x73\x73\x73\x73\x73\x73")), u"bcdeab ");
}

TEST_F(Decoders, LengthFormDecodesZeroBytesAsData) {
  const LengthDecoder decode = BindWithLength();
  ASSERT_NE(decode, nullptr);
  // A byte c at position k encodes to zero when c = 255 - k (mod 256): "7" at position 200
  // (and no "0" up to position 207).
  const std::string text = std::string(199, '0') + "7tail";
  const std::string encoded = Encode(Transforms[10], text);
  // '7' is 55 and 255 - 200 = 55, so index 199 encodes to zero; '0' (48) would need position 207,
  // past the 199 zeros.
  ASSERT_EQ(encoded[199], '\0');
  const auto length = static_cast<int32_t>(encoded.size());
  EXPECT_EQ(std::u16string(decode(encoded.data(), length)), Utf8ToUtf16OrEmpty(text) + u" ");
  // The plain form stops at that zero byte and returns only the 199 leading characters.
  EXPECT_EQ(std::u16string(Bind("YSVDecode11")(encoded.data())), std::u16string(199, u'0') + u" ");
  EXPECT_EQ(std::u16string(decode(encoded.data(), 3)), u"000 ");
  // A zero that decodes to a zero character would end the returned text early.
  const std::string withZero = Encode(Transforms[10], std::string("ab\0cd", 5));
  // The encoded NUL is a nonzero byte; it decodes to a zero character, which comes back as a
  // space.
  EXPECT_EQ(std::u16string(decode(withZero.data(), 5)), u"ab cd ");
  EXPECT_EQ(std::u16string(decode(encoded.data(), 0)), u" ");
  EXPECT_EQ(std::u16string(decode(encoded.data(), -5)), u" ");
  EXPECT_EQ(std::u16string(decode(nullptr, 10)), u" ");
}

TEST_F(Decoders, TextStaysValidUntilTheNextCallOnTheSameThread) {
  const Decoder decode = Bind("YSVDecode11");
  // This result must still read "abc " after another thread has decoded.
  const char16_t* mine = decode("\x9D\x9B\x99");
  std::thread([&] { decode("\x9A\x9A\x9A\x9A"); }).join();
  EXPECT_EQ(std::u16string(mine), u"abc ");
}

TEST_F(Decoders, LibraryExportsExactlyTheDecoders) {
  // The length form is not in Transforms, so it is added by hand, making 14 names in all.
  std::set<std::string> expected = {"YSVDecode11N"};
  for (const Transform& transform : Transforms) expected.insert(transform.name);
  for (const std::string& name : expected) EXPECT_NE(FLibrary.Symbol(name.c_str()), nullptr) << name;

  const std::set<std::string> exported = test::DefinedDynamicSymbols(LibraryPath);
  // An empty set is taken to mean that the symbol tool is missing, so the test is skipped rather
  // than failed.
  if (exported.empty()) GTEST_SKIP() << "nm is not available";
  // The sets must be equal, so an extra exported symbol fails as well.
  EXPECT_EQ(exported, expected);
}

}  // namespace
}  // namespace lexovar
