// The upper case of single UTF-16 units.
#include "platform/unicode_case.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace lexovar {
namespace {

TEST(UnicodeCase, UpperUnitMapsOneUnitToOne) {
  const struct {
    char16_t unit, upper;
  } cases[] = {
      {u'a', u'A'}, {u'z', u'Z'}, {u'A', u'A'}, {u'1', u'1'}, {u'é', u'É'}, {u'ё', u'Ё'}, {u'я', u'Я'},
      {u'ß', u'ß'},            // its capital is two letters, so it stays
      {u'\u01C6', u'\u01C4'},  // dž
      {u'ÿ', u'\u0178'},       {u'\xD83D', u'\xD83D'}, {u'\xDE00', u'\xDE00'},
  };
  for (const auto& test : cases) EXPECT_EQ(UpperUnit(test.unit), test.upper) << int{test.unit};
}

TEST(UnicodeCase, WholeTexts) {
  EXPECT_EQ(UpperUnits(u"hello Мир \U0001F600"), u"HELLO МИР \U0001F600");
  EXPECT_TRUE(IsAllUpperUnits(u"NASA 2024 МКС"));
  EXPECT_TRUE(IsAllUpperUnits(u""));
  EXPECT_FALSE(IsAllUpperUnits(u"NASa"));
  EXPECT_FALSE(IsAllUpperUnits(u"МКс"));
}

}  // namespace
}  // namespace lexovar
