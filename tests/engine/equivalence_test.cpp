// The fast cleaning against the literal one on generated texts, settings and patterns: the same
// text byte for byte, or the same failure. LEXOVAR_FULL_EQUIVALENCE=1 runs 100,000 texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/engine/text_cleaner.h"
#include "tests/engine/engine_corpus.h"
#include "tests/engine/reference_cleaner.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

// The cleaned text, or "error: " and the failure's message.
template <typename Clean>
std::string Outcome(std::u16string text, Clean&& clean) {
  try {
    clean(text);
    return Utf16ToUtf8(text);
  } catch (const EPluginError& error) {
    return std::string("error: ") + error.what();
  }
}

TEST(CleanTextEquivalence, FastCleaningMatchesTheLiteralSteps) {
  const char* full = std::getenv("LEXOVAR_FULL_EQUIVALENCE");
  const size_t textCount = full != nullptr && std::strcmp(full, "1") == 0 ? 100'000 : 5'000;
  // No smiley folder, an empty definition file, the 200-code set, a folder without its file.
  test::TemporaryFolder roots[4];
  const std::string empty;
  const std::string codes = test::SmileyDefinitionFile();
  const std::string folders[4] = {test::MakeProfile(roots[0].Path(), nullptr), test::MakeProfile(roots[1].Path(), &empty),
                                  test::MakeProfile(roots[2].Path(), &codes), test::MakeProfile(roots[3].Path(), nullptr)};
  std::filesystem::create_directories(roots[3].Path() + "Smilies/QIP Infium smilies");
  TTextCleaner cleaners[4] = {TTextCleaner(folders[0]), TTextCleaner(folders[1]), TTextCleaner(folders[2]),
                              TTextCleaner(folders[3])};

  test::TTextGenerator generator(20261213);
  size_t failures = 0;
  size_t mismatches = 0;
  for (size_t i = 0; i < textCount; ++i) {
    const size_t profile = i % 4 == 3 ? (i / 4) % 4 : 2;
    const TSettings settings = generator.Settings();
    const TPatternList patterns = generator.Patterns();
    const TPatternList* patternList = i % 7 == 0 ? nullptr : &patterns;
    const std::u16string text = generator.Text();
    std::string expected = Outcome(text, [&](std::u16string& t) {
      test::ReferenceCleanText(t, settings, patternList, folders[profile]);
    });
    std::string actual = Outcome(text, [&](std::u16string& t) { cleaners[profile].CleanText(t, settings, patternList); });
    failures += expected.starts_with("error: ");
    if (actual != expected && ++mismatches <= 5) {
      ADD_FAILURE() << "text " << i << ": " << ::testing::PrintToString(text) << "\nIgnoreQuotedLines " << settings.IgnoreQuotedLines
                    << " ApplyUserPatterns " << settings.ApplyUserPatterns << " ReplaceByFirstGroup " << settings.ReplaceByFirstGroup << " patterns "
                    << ::testing::PrintToString(patterns) << "\nexpected " << expected << "\nactual   " << actual;
    }
  }
  EXPECT_EQ(mismatches, 0u);
  // The corpus must reach both the failures and the cleaned texts.
  EXPECT_GT(failures, textCount / 20);
  EXPECT_LT(failures, textCount / 2);
}

}  // namespace
}  // namespace lexovar
