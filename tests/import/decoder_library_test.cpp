// Loading the decoder library and binding its decoders, with and without the length-taking one.
#include "plugin/import/decoder_library.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tools/history_writer/history_writer.h"

namespace lexovar {
namespace {

// 129 letters and a "}", whose encoded byte at position 130 is zero: 255 - 125 - 130 = 0.
const std::string TextWithEncodedZero = std::string(129, 'a') + "}b";

// The length-taking export decodes past the zero byte that the assert finds at index 129, so all
// 131 letters come back. Every decoded text ends in one added space, even the empty one.
TEST(DecoderLibrary, DecodesTheWholeTextThroughTheLengthExport) {
  TDecoderLibrary library;
  ASSERT_TRUE(library.Load(std::string(LEXOVAR_PLUGIN_BUILD_DIR) + "ysv.so"));
  const std::string encoded = EncodeForYsvDecode11(TextWithEncodedZero);
  ASSERT_EQ(encoded[129], '\0');
  EXPECT_EQ(library.DecodeMessageText(encoded), std::u16string(129, u'a') + u"}b ");
  EXPECT_EQ(library.DecodeMessageText(EncodeForYsvDecode11("привет")), u"привет ");
  EXPECT_EQ(library.DecodeMessageText(""), u" ");
  // Release leaves the object unloaded, and decoding the same text then gives an empty string.
  library.Release();
  EXPECT_EQ(library.DecodeMessageText(encoded), u"");
}

// This library has only the zero-terminated export, so decoding stops at the encoded zero: the 129
// letters and the space survive, and "}b" is lost.
TEST(DecoderLibrary, FallsBackToTheZeroTerminatedExport) {
  TDecoderLibrary library;
  ASSERT_TRUE(library.Load(ZERO_TERMINATED_DECODER));
  EXPECT_EQ(library.DecodeMessageText(EncodeForYsvDecode11(TextWithEncodedZero)), std::u16string(129, u'a') + u" ");
}

// A failed Load leaves the library unloaded, and decoding then gives an empty text instead of an
// error.
TEST(DecoderLibrary, AMissingLibraryDecodesNothing) {
  test::TemporaryFolder folder;
  TDecoderLibrary library;
  EXPECT_FALSE(library.Load(folder.Path() + "ysv.so"));
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_EQ(library.DecodeMessageText(EncodeForYsvDecode11("abc")), u"");
}

}  // namespace
}  // namespace lexovar
