// A user's regular expression, compiled once with the cleaning's options, and the replace-all
// loop that the pattern steps of the cleaning run with it. Subjects are well-formed UTF-16: the
// cleaning's text is matched where it stands, without a conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "plugin/common/error_log.h"

struct pcre2_real_code_16;
struct pcre2_real_match_data_16;
struct pcre2_real_match_context_16;

namespace lexovar {

// Bounds on one search, so that a pattern with catastrophic backtracking fails with its error
// name ("PCRE_ERROR_MATCHLIMIT") instead of holding the host's thread.
inline constexpr uint32_t PatternMatchLimit = 1'000'000;
inline constexpr uint32_t PatternDepthLimit = 10'000;
// Replacements can lengthen a text (every empty match of ‘x*’ adds a space, so each such line
// doubles it); patterns that make a text longer than it came by more than this many bytes (of its
// UTF-8 form) fail instead of exhausting memory. A long text that they do not lengthen always
// passes.
inline constexpr size_t PatternGrowthLimit = 1 << 20;
std::string PatternGrowthTooLargeText();

// A pattern that does not compile; the parts let a window word the message in its own language.
class EPatternError : public EPluginError {
 public:
  EPatternError(const std::string& message, size_t offset, std::string libraryMessage)
      : EPluginError(message), Offset(offset), LibraryMessage(std::move(libraryMessage)) {}
  // Where compiling stopped.
  size_t Offset;
  std::string LibraryMessage;
};

// Multi-line, ungreedy, Unicode, case-sensitive, line feed as the only newline, without \C;
// JIT-compiled where the library's JIT takes it, interpreted otherwise. Owns its match data, so
// one compiled pattern serves every text.
class TCompiledPattern {
 public:
  // Throws EPatternError "Invalid Pattern '%s': error at position %d: %s" when the pattern does not
  // compile, EPluginError "Failed to study pattern'%s' : %s" when there is no memory to prepare
  // its matching. The position is in bytes of the pattern's UTF-8 form; a lone surrogate in the
  // pattern stands for U+FFFD.
  explicit TCompiledPattern(std::u16string_view pattern);
  ~TCompiledPattern();
  TCompiledPattern(const TCompiledPattern&) = delete;
  TCompiledPattern& operator=(const TCompiledPattern&) = delete;

  // The first match at or after `start`: true and its bounds, or false when there is none.
  // A matching error throws EPluginError with the library's error name.
  bool Find(std::u16string_view subject, size_t start, size_t& matchStart, size_t& matchEnd);
  // Capture group 1 of the last match found; empty when the group took no part in it.
  std::u16string_view FirstGroup(std::u16string_view subject) const;
  bool HasGroups() const { return FCaptureCount > 0; }

 private:
  void Release();

  pcre2_real_code_16* FCode = nullptr;
  pcre2_real_match_data_16* FMatchData = nullptr;
  pcre2_real_match_context_16* FMatchContext = nullptr;
  uint32_t FCaptureCount = 0;
};

// Compiles a pattern as the cleaning would and throws the same errors: the options window checks
// the user's lines with it.
void CompileUserPattern(std::u16string_view pattern);

// Replaces every match of `pattern` in `subject` by the template's expansion and stores the
// outcome in `result`. The template "$1" stands for capture group 1 (a pattern without groups
// fails with "Invalid substitution variable $1" at its first match); any other template is
// inserted as it is. After an empty match the search goes on one character further. A result
// whose UTF-8 form is longer than `resultLimit` bytes fails with PatternGrowthTooLargeText().
// Returns whether the pattern matched at all (when not, `result` equals `subject`).
bool ReplaceAllMatches(std::u16string_view subject, TCompiledPattern& pattern, std::u16string_view templateText,
                       std::u16string& result, size_t resultLimit);

// The length of the text's UTF-8 form (a lone surrogate counted as two bytes), and how many
// surrogates it holds, in one pass.
struct TUtf16Measure {
  size_t Utf8Bytes = 0;
  size_t Surrogates = 0;
};
TUtf16Measure MeasureUtf16(std::u16string_view text);
size_t Utf8Length(std::u16string_view text);
// Whether the text holds a lone surrogate, which the patterns see as U+FFFD.
bool HasLoneSurrogate(std::u16string_view text);
// The text with each lone surrogate replaced by U+FFFD, in `out`.
void AssignWellFormed(std::u16string_view text, std::u16string& out);

// "PCRE_ERROR_NOMEMORY" for PCRE2_ERROR_NOMEMORY, and so on for every matching error.
std::string MatchErrorName(int errorCode);

}  // namespace lexovar
