// "Who do I say this word to" across the accounts of a small store.
#include <gtest/gtest.h>

#include "plugin/common/texts.h"
#include "plugin/insights/word_lookup.h"
#include "plugin/store/protocols.h"
#include "plugin/store/word_store.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

class WordLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    const uint8_t icq = ProtocolNumber(u"ICQ");
    // Ann: Hello 2 in 200 words = 100 per 10,000; Bob: Hello 1 in 10 words = 1000 per 10,000.
    WordTable& ann = EnsureAccount(icq, u"1 - Ann");
    ann.Set(u"Hello", 2);
    ann.Set(u"Xylophone", 198);
    WordTable& bob = EnsureAccount(icq, u"2 - Bob");
    bob.Set(u"Hello", 1);
    bob.Set(u"Yak", 9);
    EnsureAccount(icq, u"3 - Cid").Set(u"Hello", -3);  // damaged: not a use
    EnsureAccount(0, TotalAccount).Set(u"Hello", 3);
  }
  void TearDown() override { ReleaseStores(); }
};

TEST_F(WordLookup, AccountsHighestRateFirstWithoutTheTotal) {
  const std::vector<TWordUse> uses = AccountsUsingWord(u"hello");
  ASSERT_EQ(uses.size(), 2u);
  EXPECT_EQ(uses[0].Account, u"2 - Bob");
  EXPECT_EQ(uses[0].Count, 1);
  EXPECT_EQ(uses[0].AccountWords, 10);
  EXPECT_DOUBLE_EQ(uses[0].PerTenThousand, 1000.0);
  EXPECT_EQ(uses[1].Account, u"1 - Ann");
  EXPECT_DOUBLE_EQ(uses[1].PerTenThousand, 100.0);
  EXPECT_TRUE(AccountsUsingWord(u"Nothing").empty());
  EXPECT_TRUE(AccountsUsingWord(u"").empty());
}

}  // namespace
}  // namespace lexovar
