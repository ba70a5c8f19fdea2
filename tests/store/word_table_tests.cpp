// Word tables: order, counts that saturate, removal and the most used words.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>
#include <string>

#include "plugin/store/word_ranking.h"
#include "plugin/store/word_store.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

using Ordered = std::vector<std::pair<std::u16string, int32_t>>;

// Copies each word view out of InOrder into an owned string, so the result can be compared with a
// literal list through EXPECT_EQ.
Ordered Contents(const WordTable& words) {
  Ordered result;
  for (const auto& [word, count] : words.InOrder()) result.emplace_back(std::u16string(word), count);
  return result;
}

// Long words differ inside and past their first four units, where words are compared a block
// at a time.
TEST(WordTable, OrdersByUnsignedCodeUnitsWithPrefixesFirst) {
  WordTable words;
  // Each word is added once, in scrambled order, so every count is 1.
  for (std::u16string_view word : {u"b", u"abcd\u0100", u"\uFF21", u"abcdefgi", u"ab", u"abce", u"a", u"abcdefg",
                                   u"\xD83D\xDE00", u"abcd\u00FF", u"\u0416", u"abcdefgh", u"B"}) {
    words.Add(word);
  }
  Ordered expected{{u"B", 1},        {u"a", 1},          {u"ab", 1},         {u"abcdefg", 1}, {u"abcdefgh", 1},
                   {u"abcdefgi", 1}, {u"abcd\u00FF", 1}, {u"abcd\u0100", 1}, {u"abce", 1},    {u"b", 1},
                   {u"\u0416", 1},   {u"\xD83D\xDE00", 1}, {u"\uFF21", 1}};
  EXPECT_EQ(Contents(words), expected);
}

TEST(MostUsedWords, PutsGreaterCountsFirstAndEqualCountsInWordOrder) {
  WordTable words;
  // Set puts in the given counts directly; Apple and Banana tie at 3.
  for (const auto& [word, count] : Ordered{{u"Apple", 3}, {u"\u0401\u0436", 7}, {u"Banana", 3}, {u"Date", 10}})
    words.Set(word, count);
  // With room for three, the tie at 3 is broken by word order, so "Apple" stays and "Banana" is
  // dropped.
  const std::vector<RankedWord> expected{{u"Date", 10}, {u"\u0401\u0436", 7}, {u"Apple", 3}};
  EXPECT_EQ(MostUsedWords(words, 3), expected);
  // A limit above the table's size gives every word once, four here.
  EXPECT_EQ(MostUsedWords(words, 10).size(), 4u);
}

TEST(WordTable, AddReportsNewWordsAndSaturates) {
  WordTable words;
  // Add returns true only for an absent word; the second call returns false and raises the count
  // from 1 to 2.
  EXPECT_TRUE(words.Add(u"Word"));
  EXPECT_FALSE(words.Add(u"Word"));
  EXPECT_EQ(*words.Find(u"Word"), 2);
  words.Set(u"Word", std::numeric_limits<int32_t>::max() - 1);
  // From max - 1, this Add reaches max, and the next one stays there rather than wrapping to a
  // negative count.
  words.Add(u"Word");
  words.Add(u"Word");
  EXPECT_EQ(*words.Find(u"Word"), std::numeric_limits<int32_t>::max());
  // Lookup is case-sensitive, and an absent word gives null.
  EXPECT_EQ(words.Find(u"word"), nullptr);
}

TEST(WordTable, SetReplacesAndLaterDuplicateWins) {
  WordTable words;
  words.Set(u"A", 1);
  words.Set(u"B", 2);
  words.Set(u"A", 7);  // out of order: must find the first one
  // Setting "A" again replaces its count in place, so the table still holds two words.
  EXPECT_EQ(Contents(words), (Ordered{{u"A", 7}, {u"B", 2}}));
  EXPECT_EQ(words.Size(), 2u);
}

// Every operation mixed at random must leave the table equal to an ordered map, through index
// growth, removals with their compaction and the lazy ordering; the table starts as a store
// file leaves it, filled in ascending order.
TEST(WordTable, BehavesLikeAnOrderedMap) {
  // A fixed seed makes all 60000 steps repeat on every run, so a failure at a reported step
  // reproduces.
  std::mt19937 random(12345);
  WordTable words;
  std::map<std::u16string, int32_t> reference;
  auto randomWord = [&random] {
    std::u16string word;
    // One to four units from 'a' to 'f' allow at most 6 + 36 + 216 + 1296 = 1554 words. Draws
    // therefore often hit present words and exercise duplicates and real removals.
    size_t length = 1 + random() % 4;
    for (size_t i = 0; i < length; ++i) word.push_back(static_cast<char16_t>(u'a' + random() % 6));
    return word;
  };
  // A word drawn twice keeps the later index, so the map holds each word once.
  for (int word = 0; word < 300; ++word) reference[randomWord()] = word;
  for (const auto& [word, count] : reference) words.Set(word, count);
  // A std::map of u16string compares char16_t units as unsigned, the order the table keeps, so the
  // two lists compare element by element.
  ASSERT_EQ(Contents(words), Ordered(reference.begin(), reference.end()));
  for (int step = 0; step < 60000; ++step) {
    std::u16string word = randomWord();
    // Cases 0 and 1 make Add twice as likely as Set or Remove. The default checks the full
    // contents only on steps divisible by 97.
    switch (random() % 5) {
      case 0:
      case 1:
        // operator[] starts an absent word at 0, so the map and the table both reach 1 for a new
        // word.
        EXPECT_EQ(words.Add(word), reference.find(word) == reference.end());
        ++reference[word];
        break;
      case 2: {
        // Counts run from -50 to 49, so Set must take zero and negative values.
        auto count = static_cast<int32_t>(random() % 100) - 50;
        words.Set(word, count);
        reference[word] = count;
        break;
      }
      case 3:
        // erase returns 0 or 1, which must match Remove's result.
        EXPECT_EQ(words.Remove(word), reference.erase(word) == 1);
        break;
      default:
        if (step % 97 == 0) {
          Ordered expected(reference.begin(), reference.end());
          ASSERT_EQ(Contents(words), expected) << "at step " << step;
        }
    }
  }
  Ordered expected(reference.begin(), reference.end());
  EXPECT_EQ(Contents(words), expected);
  // Size must agree with the map, so removed words are not counted.
  EXPECT_EQ(words.Size(), reference.size());
}

TEST(WordTable, ManyRemovalsKeepTheRestFindable) {
  WordTable words;
  // Each word is "w" plus the unit 0x4E00 + i, so the 5000 words are distinct and already
  // ascending by i.
  for (int i = 0; i < 5000; ++i) words.Set(u"w" + std::u16string(1, static_cast<char16_t>(0x4E00 + i)), i);
  // Removing every even i leaves the 2500 odd ones.
  for (int i = 0; i < 5000; i += 2) EXPECT_TRUE(words.Remove(u"w" + std::u16string(1, static_cast<char16_t>(0x4E00 + i))));
  EXPECT_EQ(words.Size(), 2500u);
  ASSERT_EQ(words.InOrder().size(), 2500u);
  // Index 0 holds i = 1, so index 1 is i = 3.
  EXPECT_EQ(words.InOrder()[1].first, u"w" + std::u16string(1, static_cast<char16_t>(0x4E00 + 3)));
  for (int i = 1; i < 5000; i += 2) {
    const int32_t* count = words.Find(u"w" + std::u16string(1, static_cast<char16_t>(0x4E00 + i)));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(*count, i);
  }
  // Clear must empty both lookup and the ordered view.
  words.Clear();
  EXPECT_TRUE(words.Empty());
  EXPECT_TRUE(words.InOrder().empty());
}

// What is kept under a stamp is kept for one table as it was: no other table and no change shares it.
TEST(WordTable, StampsDifferAcrossTablesAndChanges) {
  WordTable first, second;
  // Two fresh, equally empty tables must still differ in stamp.
  EXPECT_NE(first.Stamp(), second.Stamp());
  const uint64_t before = first.Stamp();
  first.Add(u"word");
  EXPECT_NE(first.Stamp(), before);
  EXPECT_NE(first.Stamp(), second.Stamp());
  const uint64_t counted = first.Stamp();
  // Find and InOrder only read, so the stamp must stay even if the ordering is built here.
  first.Find(u"word");
  first.InOrder();
  EXPECT_EQ(first.Stamp(), counted) << "reading changes nothing";
  // The unary plus turns each captureless lambda into a plain function pointer, so the braced list
  // has one element type.
  for (auto change : {+[](WordTable& table) { table.Set(u"other", 3); }, +[](WordTable& table) { table.Remove(u"word"); },
                      +[](WordTable& table) { table.Clear(); }}) {
    const uint64_t stamp = first.Stamp();
    change(first);
    // Each change must raise the stamp strictly, not merely alter it.
    EXPECT_GT(first.Stamp(), stamp);
  }
}

TEST(ProtocolStores, AccountsAreCreatedOnDemandAndReleased) {
  // FindAccount only looks up; EnsureAccount creates the table under protocol 2 and returns it for
  // Add.
  EXPECT_EQ(FindAccount(2, u"1 - Me"), nullptr);
  EnsureAccount(2, u"1 - Me").Add(u"Hello");
  ASSERT_NE(FindAccount(2, u"1 - Me"), nullptr);
  EXPECT_EQ(*FindAccount(2, u"1 - Me")->Find(u"Hello"), 1);
  // Creating an account under protocol 2 leaves another slot, such as 3, null.
  EXPECT_EQ(ProtocolStores()[3], nullptr);
  // ProtocolCount is one past the last index: FindAccount gives null there, while EnsureAccount
  // throws out_of_range.
  EXPECT_EQ(FindAccount(ProtocolCount, u"1 - Me"), nullptr);
  EXPECT_THROW(EnsureAccount(ProtocolCount, u"x"), std::out_of_range);
  ReleaseStores();
  // After ReleaseStores, slot 2 reads null again.
  EXPECT_EQ(ProtocolStores()[2], nullptr);
}

}  // namespace
}  // namespace lexovar
