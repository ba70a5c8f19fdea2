// The options record's length-prefixed strings, allocated by either side.
#include "platform/wide_string.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace lexovar {
namespace {

// Reads the 32-bit prefix stored just before the first unit; memcpy avoids reading it through a
// cast pointer. The prefix counts bytes, not units.
uint32_t BytePrefix(WideString text) {
  uint32_t length;
  std::memcpy(&length, reinterpret_cast<const char*>(text) - sizeof length, sizeof length);
  return length;
}

// Four units give a prefix of 8 bytes and a zero unit after the counted length. The embedded zero
// at index 2 does not shorten the string: both the length and the text still cover all four units.
TEST(WideString, LayoutIsByteLengthUnitsAndAZeroUnit) {
  const std::u16string text(u"ab\0Ж", 4);
  WideString wide = SysAllocStringLen(text.data(), 4);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(BytePrefix(wide), 8u);
  EXPECT_EQ(wide[4], u'\0');
  // SysStringLen reports units, half the byte prefix.
  EXPECT_EQ(SysStringLen(wide), 4u);
  EXPECT_EQ(WideStringText(wide), text);
  // The other side frees the block with the C library alone.
  std::free(reinterpret_cast<char*>(wide) - sizeof(uint32_t));
}

// A null source with a length gives that many zero units. Null is accepted by the free, the length
// and the text functions alike, and gives 0 or an empty text.
TEST(WideString, NullTextGivesZerosAndNullStringsAreEmpty) {
  WideString zeros = SysAllocStringLen(nullptr, 3);
  EXPECT_EQ(WideStringText(zeros), std::u16string(3, u'\0'));
  SysFreeString(zeros);
  SysFreeString(nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(WideStringText(nullptr), u"");
}

// An empty replacement still stores a non-null string of length zero, so an emptied slot differs
// from a slot never set.
TEST(WideString, ReplaceFreesTheOldStringAndStoresTheNew) {
  WideString slot = nullptr;
  ReplaceWideString(&slot, u"first");
  ReplaceWideString(&slot, u"[Specific]\r\nBool1=1");
  EXPECT_EQ(WideStringText(slot), u"[Specific]\r\nBool1=1");
  ReplaceWideString(&slot, u"");
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(SysStringLen(slot), 0u);
  SysFreeString(slot);
}

}  // namespace
}  // namespace lexovar
