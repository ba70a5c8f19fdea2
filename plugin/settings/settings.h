// The plug-in's fourteen settings (and the ones added since) and its pattern list, and their home in the host's options
// record: an INI text with the section "Specific", the patterns text and the version text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/host_api.h"

namespace lexovar {

// Stored under the keys that plugin/settings/settings_text.cpp maps them to. A new plug-in object
// has every field false or 0.
struct TSettings {
  bool AddChatButton = false;   // add the button to chat and conference windows
  bool ShowMoreMode = false;   // statistics: show-more mode (else show-first)
  bool IgnoreShortWords = false;   // ignore short words
  bool AutoSave = false;   // autosave
  bool IgnoreNumbers = false;   // ignore numbers
  bool IgnoreCapitalWords = false;   // ignore words in capitals
  bool IgnoreQuotedLines = false;   // ignore quoted lines
  bool ApplyUserPatterns = false;   // apply the user's regular expressions
  bool ReplaceByFirstGroup = false;   // special replacement by the first group
  bool OpenChatAccount = false;  // auto-open the clicked account
  int32_t ShowFirstCount = 0;   // show-first N
  int32_t ShowMoreCount = 0;   // show-more M
  int32_t ShortWordLength = 0;   // short-word length limit
  int32_t AutoSaveMinutes = 0;   // autosave period in minutes
  bool HideCommonWords = false;  // statistics and insights leave the common-word list out
  bool GroupWordForms = false;   // statistics, insights, report and CSV count a word's forms as one
  bool GroupCaseForms = false;   // … and THE, The, the as one
  bool ShowUseDates = false;     // the statistics window shows each word's first and last use
  // The Snowball language that word families use for words in Latin letters ("" for English).
  std::string LatinWordsLanguage;

  // The button, autosave and the chat's own account on; show the first 100 words, ignore words
  // shorter than 3 letters when asked, save every 10 minutes; the rest false or 0.
  static TSettings Defaults();
  bool operator==(const TSettings&) const = default;
};

// The user's patterns, one a line; present exactly while ApplyUserPatterns is on.
using TPatternList = std::vector<std::u16string>;

}  // namespace lexovar
