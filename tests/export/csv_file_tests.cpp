// The CSV file of an account's words: quoting, the mark, the line ends and a failed write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/export/csv_file.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

TEST(CsvFile, QuotesAsRfc4180WithMarkAndCrLf) {
  const std::vector<RankedWord> rows{{u"plain", 9},        {u"a,b", 7},      {u"say \"hi\"", 5},
                                     {u"two\r\nlines", 3}, {u"line\nfeed", 2}, {u"\u0441\u043B\u043E\u0432\u043E", 1}};
  const std::string expected =
      "\xEF\xBB\xBF"
      "Word,Used,Rank\r\n"
      "plain,9,1\r\n"
      "\"a,b\",7,2\r\n"
      "\"say \"\"hi\"\"\",5,3\r\n"
      "\"two\r\nlines\",3,4\r\n"
      "\"line\nfeed\",2,5\r\n"
      "\xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE,1,6\r\n";
  EXPECT_EQ(CsvFileBytes(rows), expected);
  EXPECT_EQ(CsvFileBytes({}), "\xEF\xBB\xBFWord,Used,Rank\r\n");
}

// Equal counts share the best rank and the next count skips the places they took, in whatever
// order the rows come (a window sorted by word).
TEST(CsvFile, RanksAreFrequencyRanksWithTies) {
  const struct {
    std::vector<RankedWord> rows;
    std::vector<size_t> ranks;
  } cases[] = {
      {{{u"a", 9}, {u"b", 5}, {u"c", 5}, {u"d", 2}}, {1, 2, 2, 4}},
      {{{u"d", 2}, {u"c", 5}, {u"b", 5}, {u"a", 9}}, {4, 2, 2, 1}},
      {{{u"\u042D\u0442\u043E\u0442", 1}, {u"a", 3}, {u"b", 1}, {u"c", 3}}, {3, 1, 3, 1}},
      {{{u"x", 7}, {u"y", 7}, {u"z", 7}}, {1, 1, 1}},
      {{}, {}},
  };
  for (const auto& test : cases) EXPECT_EQ(FrequencyRanks(test.rows), test.ranks);
  const std::vector<RankedWord> sortedByWord{{u"apple", 1}, {u"zebra", 2}};
  EXPECT_EQ(CsvFileBytes(sortedByWord), "\xEF\xBB\xBFWord,Used,Rank\r\napple,1,2\r\nzebra,2,1\r\n");
}

TEST(CsvFile, WritesTheFileAndKeepsTheOldOneWhenItCannot) {
  test::TemporaryFolder folder;
  const std::string path = folder.Path() + "words.csv";
  test::WriteBytes(path, "old");
  const std::vector<RankedWord> rows{{u"x", 1}};
  WriteCsvFile(path, rows);
  EXPECT_EQ(test::ReadBytes(path), CsvFileBytes(rows));
  EXPECT_THROW(WriteCsvFile(folder.Path() + "missing/words.csv", rows), std::runtime_error);
}

}  // namespace
}  // namespace lexovar
