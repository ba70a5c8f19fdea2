// The cleaning as a user sees it: what a sent text turns into before it is cut into words.
#include <gtest/gtest.h>

#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/engine/text_cleaner.h"
#include "plugin/engine/user_pattern.h"
#include "tests/engine/engine_corpus.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

// One example: Name becomes the test's name through the instantiation's lambda, so it must be
// unique and a valid test name; GivesTheCleanedText maps the other fields onto TSettings.
struct TCleaningCase {
  const char* Name;
  std::u16string Input;
  std::u16string Expected;
  bool Quotes = false;
  // A non-empty list turns ApplyUserPatterns on and is passed in; an empty one passes null.
  std::vector<std::u16string> Patterns = {};
  // Sets ReplaceByFirstGroup, under which a match becomes its first group rather than a space.
  bool SpecialReplacement = false;
};

class CleanTextTest : public ::testing::TestWithParam<TCleaningCase> {
 protected:
  // Declared before FCleaner, so the folder exists when the cleaner's profile is made from it; the
  // null definition leaves out the smiley folder.
  test::TemporaryFolder FRoot;
  TTextCleaner FCleaner{test::MakeProfile(FRoot.Path(), nullptr)};
};

TEST_P(CleanTextTest, GivesTheCleanedText) {
  const TCleaningCase& example = GetParam();
  TSettings settings;
  settings.IgnoreQuotedLines = example.Quotes;
  settings.ApplyUserPatterns = !example.Patterns.empty();
  settings.ReplaceByFirstGroup = example.SpecialReplacement;
  std::u16string text = example.Input;
  FCleaner.CleanText(text, settings, settings.ApplyUserPatterns ? &example.Patterns : nullptr);
  EXPECT_EQ(text, example.Expected);
}

// Traces: without ReplaceByFirstGroup each match becomes one space, and the expectation for "a12 "
// shows \d+ matching one digit at a time, giving "a", two spaces and the original space; "x*" on
// "ab " matches empty before each of the three characters and at the end, inserting four spaces.
INSTANTIATE_TEST_SUITE_P(
    Examples, CleanTextTest,
    ::testing::Values(
        TCleaningCase{"LinkToNextSpace", u"see http://x/y?z=1 now ", u"see  now "},
        TCleaningCase{"PrefixesAreCaseSensitive", u"HTTP://X ", u"HTTP X "},
        TCleaningCase{"PrefixInsideAWord", u"swap. it ", u"s it "},
        TCleaningCase{"MailtoKeepsOnlyItsSpace", u"mailto:someone ", u" "},
        TCleaningCase{"LinkEndsAtLineBreak", u"see www.x.ru\r\nnext ", u"see  next "},
        TCleaningCase{"LinkEndsAtLineFeed", u"www.x.ru\nnext ", u" next "},
        TCleaningCase{"LinkPrefixEndsTheText", u"see www.", u"see "},
        TCleaningCase{"TextThatIsOnlyAShortPrefix", u"ftp.", u""},
        TCleaningCase{"PairsThatBeginPrefixesInWords", u"later email wwwx ", u"later email wwwx "},
        TCleaningCase{"QuotedLineGoes", u"> quoted\r\nreal text ", u" real text ", true},
        TCleaningCase{"QuoteNeedsItsSpace", u">quoted ", u"quoted ", true},
        TCleaningCase{"QuotesStayWhenQuotedLinesAreCounted", u"> q\r\nx ", u" q x "},
        TCleaningCase{"PunctuationBetweenLettersSeparates", u"a,b don't (c) ", u"a b dont c "},
        TCleaningCase{"LoneDash", u"a - b", u"a b"},
        TCleaningCase{"DashBeforeAWordStays", u"a -b", u"a -b"},
        TCleaningCase{"EnAndEmDashes", u"a \u2013 b \u2014 c ", u"a  b  c "},
        TCleaningCase{"DashesShareNoSpace", u"a - - b ", u"a - b "},
        TCleaningCase{"DashBeforeLineBreakStays", u"word -\r\nnext ", u"word - next "},
        TCleaningCase{"LineFeedSeparates", u"line1\nline2 ", u"line1 line2 "},
        TCleaningCase{"NulSeparates", std::u16string(u"before\0after ", 13), u"before after "},
        TCleaningCase{"CharacterOutsideTheCodePage", u"a\u4E2Db ", u"a\u4E2Db "},
        TCleaningCase{"AccentsStay", u"caf\u00E9 ", u"caf\u00E9 "},
        TCleaningCase{"NumbersKeptByTheirGroup", u"a12 b3 ", u"a12 b3 ", false, {u"(\\d+)"}, true},
        TCleaningCase{"LazyDigitsBecomeSpaces", u"a12 ", u"a   ", false, {u"(\\d+)"}},
        TCleaningCase{"GrouplessPatternWithoutMatch", u"xyz ", u"xyz ", false, {u"abc"}, true},
        TCleaningCase{"EmptyMatchesEverywhere", u"ab ", u" a b   ", false, {u"x*"}},
        TCleaningCase{"EmptyPatternLineSkipped", u"ab ", u"ab ", false, {u"", u"q"}, true},
        TCleaningCase{"UnsetGroupIsEmpty", u"abc ", u"ac ", false, {u"(a)|b"}, true},
        TCleaningCase{"PatternsRunInOrder", u"abc ", u"  c ", false, {u"a", u"b"}},
        TCleaningCase{"PatternSeesCarriageReturnInItsLine", u"x\r\ny ", u"x y ", false, {u"(x).$"}, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// Each case must throw EPluginError with exactly its message; an exception of another type escapes
// the loop and fails the test.
TEST(CleanTextErrors, NameThePatternAndTheFailure) {
  test::TemporaryFolder root;
  TTextCleaner cleaner(test::MakeProfile(root.Path(), nullptr));
  TSettings settings;
  settings.ApplyUserPatterns = true;
  struct TCase {
    // Positions are byte offsets in the UTF-8 pattern: "a(b" fails at its end, 3, and "жж(" at 5,
    // two bytes for each ж plus one.
    std::u16string Pattern;
    // Sets ReplaceByFirstGroup; a group-less pattern fails only when it matches, so the text holds
    // "abc".
    bool Special;
    // Growth traces: "x*" adds a space before each of the PatternGrowthLimit + 1 characters and
    // one at the end, and "(?=(ж))" puts a two-byte ж at each of limit / 2 + 1 places, so both go
    // past the limit.
    std::u16string Text;
    std::string Error;
  } cases[] = {
      {u"abc", true, u"xabcx ", "Invalid substitution variable $1"},
      {u"a(b", false, u"ab ", "Invalid Pattern 'a(b': error at position 3: missing closing parenthesis"},
      // One byte of any character: a match could end inside a character of the text.
      {u"a\\Cb", false, u"a\u0416b ", "Invalid Pattern 'a\\Cb': error at position 3: using \\C is disabled by the application"},
      // The position and the growth are in bytes of UTF-8, whatever form the text is matched in.
      {u"жж(", false, u"x ", "Invalid Pattern 'жж(': error at position 5: missing closing parenthesis"},
      {u"x*", false, std::u16string(PatternGrowthLimit + 1, u'a'), PatternGrowthTooLargeText()},
      {u"(?=(ж))", true, std::u16string(PatternGrowthLimit / 2 + 1, u'ж'), PatternGrowthTooLargeText()},
      {u"(\\w+\\s?)+$", false, u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa! ",
       "PCRE_ERROR_MATCHLIMIT"},
  };
  // settings is shared, so only ReplaceByFirstGroup changes from case to case.
  for (const TCase& example : cases) {
    settings.ReplaceByFirstGroup = example.Special;
    TPatternList patterns{example.Pattern};
    std::u16string text = example.Text;
    try {
      cleaner.CleanText(text, settings, &patterns);
      // Reached only when CleanText returned without throwing.
      ADD_FAILURE() << "no error for " << Utf16ToUtf8(example.Pattern);
    } catch (const EPluginError& error) {
      EXPECT_EQ(std::string(error.what()), example.Error);
    }
  }
}

TEST(CleanTextErrors, OptionsWindowCheckThrowsTheSameText) {
  EXPECT_NO_THROW(CompileUserPattern(u"(\\d+)"));
  try {
    // The unclosed class is reported at offset 1, the end of this one-byte pattern, in the same
    // form as during cleaning.
    CompileUserPattern(u"[");
    ADD_FAILURE() << "no error";
  } catch (const EPluginError& error) {
    EXPECT_EQ(std::string(error.what()), "Invalid Pattern '[': error at position 1: missing terminating ] for character class");
  }
}

// Past a few thousand groups the library's compiler to machine code gives up; the pattern still
// matches, interpreted.
TEST(CleanTextPatterns, APatternThatTheJitRefusesStillMatches) {
  test::TemporaryFolder root;
  TTextCleaner cleaner(test::MakeProfile(root.Path(), nullptr));
  TSettings settings;
  settings.ApplyUserPatterns = true;
  std::u16string pattern;
  // 4000 capture groups in a row, each matching one q.
  for (int group = 0; group < 4000; ++group) pattern += u"(q)";
  const TPatternList patterns{pattern};
  std::u16string text = u"w" + std::u16string(4000, u'q') + u"w ";
  cleaner.CleanText(text, settings, &patterns);
  // The whole run of 4000 q's is one match, so it becomes a single space.
  EXPECT_EQ(text, u"w w ");
}

TEST(CleanTextPatterns, AChangedListAppliesToTheNextText) {
  test::TemporaryFolder root;
  TTextCleaner cleaner(test::MakeProfile(root.Path(), nullptr));
  TSettings settings;
  settings.ApplyUserPatterns = true;
  // An invalid list makes the first cleaning fail.
  TPatternList patterns{u"a("};
  std::u16string text = u"abc ";
  EXPECT_THROW(cleaner.CleanText(text, settings, &patterns), EPluginError);
  // The same list object, once changed, takes effect on the next call; the failed compile does not
  // carry over.
  patterns = {u"b"};
  text = u"abc ";
  cleaner.CleanText(text, settings, &patterns);
  EXPECT_EQ(text, u"a c ");
  // With ApplyUserPatterns off, the list passed in is ignored.
  settings.ApplyUserPatterns = false;
  text = u"abc ";
  cleaner.CleanText(text, settings, &patterns);
  EXPECT_EQ(text, u"abc ");
}

}  // namespace
}  // namespace lexovar
