// CleanText: strips from a message what is not the user's vocabulary, in this order: quoted
// lines (IgnoreQuotedLines), the user's patterns (ApplyUserPatterns), the host's smiley codes,
// links, punctuation and lone dashes, line breaks. Afterwards words are parted by U+0020 alone:
// every other space, a line break (CR LF, CR or LF alone) and a run of punctuation or symbols
// between two letters became one; letters of every script are kept as they were written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/engine/smiley_codes.h"
#include "plugin/engine/smiley_removal.h"
#include "plugin/settings/settings.h"

namespace lexovar {

class TCompiledPattern;

// One per plug-in object. It keeps what does not change from text to text (compiled patterns,
// smiley codes in their search form, work buffers) and notices every change: a changed
// pattern list or smiley file applies to the very next text.
class TTextCleaner {
 public:
  // `pluginFolder` is FFolder (ending with "/"); the smiley set is found from it.
  explicit TTextCleaner(const std::string& pluginFolder);
  ~TTextCleaner();
  TTextCleaner(const TTextCleaner&) = delete;
  TTextCleaner& operator=(const TTextCleaner&) = delete;

  // Cleans `text` in place. `patterns` is FPatterns (null while ApplyUserPatterns is off); empty lines in it
  // are skipped. Throws EPluginError with the pattern's error text ("Invalid Pattern ...",
  // "Failed to study pattern...", "Invalid substitution variable $1", a "PCRE_ERROR_..." name);
  // the text is then left half-cleaned and must not be counted.
  void CleanText(std::u16string& text, const TSettings& settings, const TPatternList* patterns);

 private:
  struct TPatternEntry;

  void UsePatterns(const TPatternList& patterns);
  // Runs the patterns over `text` in place; a text that none matched stays as it came.
  void ApplyPatterns(std::u16string& text, bool specialReplacement);

  TSmileyCodeCache FSmileys;
  uint64_t FSmileysReadInHold = 0;  // the TSmileyCodesHeld in which the set was read, if any
  TSmileyRemover FSmileyRemover;
  TPatternList FPatternLines;
  std::vector<std::unique_ptr<TPatternEntry>> FPatterns;
  std::u16string FSubject;
  std::u16string FReplaced;
};

// While one lives, each cleaner reads the smiley set once instead of asking before every text
// whether the file changed (a call to the system): an import cleans many texts in a row, and a
// change made during it applies once it ends. Holds may nest.
class TSmileyCodesHeld {
 public:
  TSmileyCodesHeld();
  ~TSmileyCodesHeld();
  TSmileyCodesHeld(const TSmileyCodesHeld&) = delete;
  TSmileyCodesHeld& operator=(const TSmileyCodesHeld&) = delete;
};

}  // namespace lexovar
