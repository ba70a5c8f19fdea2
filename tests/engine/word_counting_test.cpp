// Word filters and the counting of both roads into the word store.
#include <gtest/gtest.h>

#include <limits>

#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/engine/word_counting.h"
#include "plugin/store/word_store.h"

namespace lexovar {
namespace {

// One row: the token, the three filter switches, the short-word limit and whether the token should
// be ignored.
struct TFilterCase {
  std::u16string Token;
  bool Numbers, Short, Capitals;
  int32_t ShortLimit;
  bool Ignored;
};

// The rows pin the rules. A number is decimal or hex (x or 0x), with an optional minus, within
// int32: "-2147483648" is ignored, while "2147483648" and "x123456789" are not. "Short" means
// fewer letters than the limit, so "on" goes at 3 and "дом" stays; a limit of 0 or below drops
// nothing. A token with no cased letter, such as "-" or "12-15", counts as capitals, but caseless
// scripts like Chinese or Hebrew do not.
TEST(IsIgnoredWord, FiltersAsTheUserChose) {
  const TFilterCase cases[] = {
      {u"42", true, false, false, 3, true},          {u"-7", true, false, false, 3, true},
      {u"007", true, false, false, 3, true},         {u"x1f", true, false, false, 3, true},
      {u"0XFF", true, false, false, 3, true},        {u"-x10", true, false, false, 3, true},
      {u"-2147483648", true, false, false, 3, true}, {u"2147483648", true, false, false, 3, false},
      {u"12abc", true, false, false, 3, false},      {u"1e5", true, false, false, 3, false},
      {u"xx", true, false, false, 3, false},         {u"$1f", true, false, false, 3, false},
      {u"x123456789", true, false, false, 3, false}, {u"0x", true, false, false, 3, false},
      {u"+", true, false, false, 3, false},          {u"42", false, false, false, 3, false},
      {u"я", false, true, false, 3, true},           {u"on", false, true, false, 3, true},
      {u"дом", false, true, false, 3, false},        {u"я", false, true, false, 0, false},
      {u"я", false, true, false, -5, false},         {u"ПРИВЕТ", false, false, true, 3, true},
      {u"NASA", false, false, true, 3, true},        {u"-", false, false, true, 3, true},
      {u"12-15", false, false, true, 3, true},       {u"Привет", false, false, true, 3, false},
      {u"-", false, false, false, 3, false},
      // Digits of every script; capitals by Unicode, and no script without case is in capitals.
      {u"\u0664\u0662", true, false, false, 3, true},   {u"\u0967\u0968", true, false, false, 3, true},
      {u"\u0393\u0395\u0399\u0391", false, false, true, 3, true}, {u"\u0393\u03B5\u03B9\u03AC", false, false, true, 3, false},
      {u"\u4F60\u597D", false, false, true, 3, false},   {u"\u05E9\u05DC\u05D5\u05DD", false, false, true, 3, false},
      {u"\U00010400", false, false, true, 3, true},       {u"\U00010428", false, false, true, 3, false},
  };
  // Fresh settings for every row keep one row's switches out of the next.
  for (const TFilterCase& example : cases) {
    TSettings settings;
    settings.IgnoreNumbers = example.Numbers;
    settings.IgnoreShortWords = example.Short;
    settings.IgnoreCapitalWords = example.Capitals;
    settings.ShortWordLength = example.ShortLimit;
    EXPECT_EQ(IsIgnoredWord(example.Token, settings), example.Ignored) << ::testing::PrintToString(example.Token);
  }
}

// Fixture for direct counting; the stores are released before and after each test, since they
// outlive the fixture.
class CountingTest : public ::testing::Test {
 protected:
  void SetUp() override { ReleaseStores(); }
  void TearDown() override { ReleaseStores(); }

  static int32_t CountOf(uint8_t protocol, std::u16string_view key, std::u16string_view word) {
    WordTable* table = FindAccount(protocol, key);
    const int32_t* count = table != nullptr ? table->Find(word) : nullptr;
    return count != nullptr ? *count : 0;
  }
  // Counts into protocol 2 under the key "1 - A" unless another key is given.
  void Count(std::u16string text, std::u16string_view key = u"1 - A") { CountWords(text, 2, key, FSettings); }

  TSettings FSettings;
};

// "привет" and "Привет" merge as "Привет" (2), while the all-capital "ПРИВЕТ" stays its own entry
// (1), which gives two entries in all.
TEST_F(CountingTest, WordsGetACapitalAndCountInAccountAndTotal) {
  Count(u"привет  Привет ПРИВЕТ ");
  EXPECT_EQ(CountOf(2, u"1 - A", u"Привет"), 2);
  EXPECT_EQ(CountOf(2, u"1 - A", u"ПРИВЕТ"), 1);
  EXPECT_EQ(CountOf(0, TotalAccount, u"Привет"), 2);
  EXPECT_EQ(FindAccount(2, u"1 - A")->Size(), 2u);
}

// The capital that begins a word in each script: title case where it differs from upper case
// (Georgian has none, "ǆ" is a digraph), past U+FFFF too; runs of scripts written without spaces
// are cut by the dictionary, a Latin word beside them kept whole.
TEST_F(CountingTest, WordsOfEveryScript) {
  // InOrder lists the words by UTF-16 code unit. That is why "IPhone" comes first and the Deseret
  // word, whose surrogates start at 0xD801, comes last. "iPhone手机" splits into a Latin word and
  // "手机", and "你好世界" splits into two words.
  Count(u"\u10D2\u10D0\u10DB\u10D0\u10E0\u10EF\u10DD\u10D1\u10D0 \u01C6ungla \U00010428\U00010429 "
        u"\u4F60\u597D\u4E16\u754C \u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A iPhone\u624B\u673A ");
  std::vector<std::u16string> words;
  for (const auto& [word, count] : FindAccount(2, u"1 - A")->InOrder()) words.emplace_back(word);
  EXPECT_EQ(words, (std::vector<std::u16string>{u"IPhone", u"\u01C5ungla", u"\u0E04\u0E23\u0E31\u0E1A",
                                                u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35",
                                                u"\u10D2\u10D0\u10DB\u10D0\u10E0\u10EF\u10DD\u10D1\u10D0", u"\u4E16\u754C",
                                                u"\u4F60\u597D", u"\u624B\u673A", u"\U00010400\U00010429"}));
}

// The filter drops both "ПРИВЕТ" and the lone "-", leaving only "Привет" at 2.
TEST_F(CountingTest, CapitalsFilterDropsAllCapitalTokens) {
  FSettings.IgnoreCapitalWords = true;
  Count(u"привет Привет ПРИВЕТ - ");
  EXPECT_EQ(CountOf(2, u"1 - A", u"Привет"), 2);
  EXPECT_EQ(FindAccount(2, u"1 - A")->Size(), 1u);
}

// Direct counting creates the account and total tables even when no word is found.
TEST_F(CountingTest, SpacesOnlyLeaveEmptyEntries) {
  Count(u"   ");
  ASSERT_NE(FindAccount(2, u"1 - A"), nullptr);
  ASSERT_NE(FindAccount(0, TotalAccount), nullptr);
  EXPECT_TRUE(FindAccount(2, u"1 - A")->Empty());
  EXPECT_TRUE(FindAccount(0, TotalAccount)->Empty());
}

// Each account holds 1 of "Дом" and the total holds their sum, 2.
TEST_F(CountingTest, TotalSumsTheAccounts) {
  Count(u"дом ", u"1 - A");
  Count(u"Дом ", u"2 - B");
  EXPECT_EQ(CountOf(2, u"1 - A", u"Дом"), 1);
  EXPECT_EQ(CountOf(2, u"2 - B", u"Дом"), 1);
  EXPECT_EQ(CountOf(0, TotalAccount, u"Дом"), 2);
}

// A count already at the int32 maximum stays there instead of wrapping around to a negative
// number.
TEST_F(CountingTest, CountStopsAtTheLargestInteger) {
  EnsureAccount(2, u"1 - A").Set(u"Word", std::numeric_limits<int32_t>::max());
  Count(u"word ");
  EXPECT_EQ(CountOf(2, u"1 - A", u"Word"), std::numeric_limits<int32_t>::max());
}

// Here the clean callback only appends a space, and no word is ignored. Three words are counted,
// two of them new ("Дом", "Окно"). The key loses '?' and '*', giving "123 - N".
TEST_F(CountingTest, ImportCountsWordsAndNewWords) {
  int64_t words = 0;
  int64_t newWords = 0;
  auto clean = [](std::u16string& text) { text += u" "; };
  auto keepAll = [](std::u16string_view) { return false; };
  CountImportedText(u"дом Дом окно", u"12?3 - N*", 3, clean, keepAll, words, newWords);
  EXPECT_EQ(words, 3);
  EXPECT_EQ(newWords, 2);
  EXPECT_EQ(CountOf(3, u"123 - N", u"Дом"), 2);
  EXPECT_EQ(CountOf(0, TotalAccount, u"Окно"), 1);
}

// Unlike CountWords, an import that keeps no word creates no table at all. A cleaning failure
// throws before anything is stored, and the word count stays 0.
TEST_F(CountingTest, ImportCreatesNoEntryWithoutWordsOrWhenCleaningFails) {
  int64_t words = 0;
  int64_t newWords = 0;
  auto dropAll = [](std::u16string_view) { return true; };
  CountImportedText(u"a b ", u"k", 3, [](std::u16string&) {}, dropAll, words, newWords);
  auto fail = [](std::u16string&) { throw EPluginError("Invalid substitution variable $1"); };
  EXPECT_THROW(CountImportedText(u"a b ", u"k", 3, fail, dropAll, words, newWords), EPluginError);
  EXPECT_EQ(FindAccount(3, u"k"), nullptr);
  EXPECT_EQ(FindAccount(0, TotalAccount), nullptr);
  EXPECT_EQ(words, 0);
}

}  // namespace
}  // namespace lexovar
