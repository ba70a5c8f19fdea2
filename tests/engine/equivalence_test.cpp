// The fast cleaning against the literal one on generated texts, settings and patterns: the same
// text byte for byte, or the same failure, for every text that the literal steps were made for:
// characters of the code page only, CR LF line breaks, no punctuation and no smiley code between
// two letters. LEXOVAR_FULL_EQUIVALENCE=1 runs 100,000 texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/ansi_codepage.h"
#include "platform/unicode_text.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/engine/smiley_removal.h"
#include "plugin/engine/text_cleaner.h"
#include "tests/engine/engine_corpus.h"
#include "tests/engine/reference_cleaner.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

constexpr std::u16string_view LiteralPunctuation =
    u".,/\\+*=()[]{}<>\":;!?@#$\u00A3%^&`'~\u2116_\u00A7\u00B0\u00A9\u00AE|\u00AB\u00BB";

// A character that the code page holds and that the literal steps treat as the word cutting does.
bool IsPlainCharacter(char16_t unit) {
  if (FromAnsiChar(static_cast<unsigned char>(ToAnsiChar(unit))) != unit) return false;
  switch (ClassOfUnit(unit)) {
    case TCharClass::Letter:
    case TCharClass::Other:
    case TCharClass::CarriageReturn:
    case TCharClass::LineFeed: return true;
    case TCharClass::Space: return unit == u' ';
    default: return LiteralPunctuation.find(unit) != std::u16string_view::npos;
  }
}

// Watches the literal steps and notes when a text leaves what they were made for.
struct TDomainWatch {
  bool Inside = true;

  void AfterPatterns(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      Inside &= IsPlainCharacter(text[i]) && (text[i] != u'\n' || (i > 0 && text[i - 1] == u'\r'));
    }
  }
  void BeforeSmileyCode(const std::u16string& text, const std::u16string& code) {
    for (size_t i = 0; Inside && !code.empty() && i + code.size() <= text.size(); ++i) {
      bool occurs = true;
      for (size_t k = 0; k < code.size() && occurs; ++k) occurs = SmileyFoldedUnit(text[i + k]) == SmileyFoldedUnit(code[k]);
      Inside = !(occurs && IsLetterBefore(text, i) && IsLetterAt(text, i + code.size()));
    }
  }
  void AfterLinks(const std::u16string& text) {
    for (size_t i = 0; Inside && i < text.size(); ++i) {
      if (LiteralPunctuation.find(text[i]) == std::u16string_view::npos) continue;
      size_t end = i;
      bool onlyApostrophes = true;
      for (; end < text.size() && LiteralPunctuation.find(text[end]) != std::u16string_view::npos; ++end) {
        onlyApostrophes &= text[end] == u'\'';
      }
      Inside = onlyApostrophes || !(IsLetterBefore(text, i) && IsLetterAt(text, end));
      i = end;
    }
  }
  test::TReferenceObserver Observer() {
    test::TReferenceObserver observer;
    observer.AfterPatterns = [this](const std::u16string& text) { AfterPatterns(text); };
    observer.BeforeSmileyCode = [this](const std::u16string& text, const std::u16string& code) { BeforeSmileyCode(text, code); };
    observer.AfterLinks = [this](const std::u16string& text) { AfterLinks(text); };
    return observer;
  }
};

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
  size_t outside = 0;
  for (size_t i = 0; i < textCount; ++i) {
    const size_t profile = i % 4 == 3 ? (i / 4) % 4 : 2;
    const TSettings settings = generator.Settings();
    const TPatternList patterns = generator.Patterns();
    const TPatternList* patternList = i % 7 == 0 ? nullptr : &patterns;
    const std::u16string text = generator.Text();
    TDomainWatch watch;
    std::string expected = Outcome(text, [&](std::u16string& t) {
      test::ReferenceCleanText(t, settings, patternList, folders[profile], watch.Observer());
    });
    std::string actual = Outcome(text, [&](std::u16string& t) { cleaners[profile].CleanText(t, settings, patternList); });
    failures += expected.starts_with("error: ");
    // A failure comes from the patterns, before anything else: it is the same on every text.
    if (!watch.Inside && !expected.starts_with("error: ")) {
      ++outside;
      continue;
    }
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
  // And enough of it must be made for the literal steps to prove something.
  EXPECT_GT(textCount - outside - failures, textCount / 10) << outside << " texts outside";
}

}  // namespace
}  // namespace lexovar
