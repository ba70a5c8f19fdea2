// The text cleaning written step by step as it was first described, slow on purpose: every text
// reads the smiley file, compiles every pattern and passes through the code page for each
// literal. The fast cleaner must give the same text, or fail with the same message, for every
// input. Carries the same corrections: empty pattern lines are skipped, an unreadable smiley file
// gives no codes, a link also ends at CR or LF.
#pragma once

#include <string>

#include "plugin/settings/settings.h"

namespace lexovar::test {

void ReferenceCleanText(std::u16string& text, const TSettings& settings, const TPatternList* patterns,
                        const std::string& pluginFolder);

}  // namespace lexovar::test
