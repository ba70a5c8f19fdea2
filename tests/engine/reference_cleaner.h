// The text cleaning written step by step as it was first described, slow on purpose: every text
// reads the smiley file, compiles every pattern and passes through the code page for each
// literal. The fast cleaner must give the same text, or fail with the same message, for every
// input. Carries the same corrections: empty pattern lines are skipped, an unreadable smiley file
// gives no codes, a link also ends at CR or LF.
#pragma once

#include <functional>
#include <string>

#include "plugin/settings/settings.h"

namespace lexovar::test {

// What a test may watch of the steps: the text after the user's patterns, before each smiley code
// is removed (with the code), and after the links.
struct TReferenceObserver {
  std::function<void(const std::u16string& text)> AfterPatterns = [](const std::u16string&) {};
  std::function<void(const std::u16string& text, const std::u16string& code)> BeforeSmileyCode =
      [](const std::u16string&, const std::u16string&) {};
  std::function<void(const std::u16string& text)> AfterLinks = [](const std::u16string&) {};
};

void ReferenceCleanText(std::u16string& text, const TSettings& settings, const TPatternList* patterns,
                        const std::string& pluginFolder, const TReferenceObserver& observer = {});

}  // namespace lexovar::test
