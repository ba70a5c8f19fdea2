// A user's regular expression, compiled once with the cleaning's options, and the replace-all loop
// that the pattern steps of the cleaning run with it.
#include "plugin/engine/user_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/utf.h"
#include "plugin/common/error_log.h"

namespace lexovar {

namespace {

// Without \C, which matches one unit of any character: the searches skip the check of the
// subject's UTF-16, so no match may end inside a character.
constexpr uint32_t CompileOptions = PCRE2_MULTILINE | PCRE2_UNGREEDY | PCRE2_UTF | PCRE2_NEVER_BACKSLASH_C;
constexpr std::u16string_view FirstGroupTemplate = u"$1";
constexpr char16_t ReplacementUnit = 0xFFFD;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsSurrogate(char16_t unit) { return (unit & 0xF800) == 0xD800; }

// Whether the surrogate at `i` is one of a pair.
bool IsPaired(std::u16string_view text, size_t i) {
  if (IsHighSurrogate(text[i])) return i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
  return i > 0 && IsHighSurrogate(text[i - 1]);
}

std::string LibraryMessage(int errorCode) {
  PCRE2_UCHAR buffer[256];
  int length = pcre2_get_error_message(errorCode, buffer, std::size(buffer));
  if (length < 0) return "unknown error " + std::to_string(errorCode);
  // The library's messages are ASCII.
  return std::string(buffer, buffer + length);
}

// The offset of the character after `offset`: an empty match moves the search on by one
// character, never into the middle of one.
size_t NextCharacter(std::u16string_view subject, size_t offset) {
  ++offset;
  if (offset < subject.size() && IsLowSurrogate(subject[offset])) ++offset;
  return offset;
}

// Whether `result` (its first `counted` units known to take `bytes` in UTF-8) is over the limit.
// A result of fewer than a third as many units as the limit cannot be; past that the bytes are
// counted once for each unit, as it is appended.
bool OverLimit(const std::u16string& result, size_t limit, size_t& counted, size_t& bytes) {
  if (result.size() * 3 <= limit) return false;
  bytes += Utf8Length(std::u16string_view(result).substr(counted));
  counted = result.size();
  return bytes > limit;
}

}  // namespace

TCompiledPattern::TCompiledPattern(std::u16string_view pattern) {
  std::u16string units;
  AssignWellFormed(pattern, units);
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_compile_context* compileContext = pcre2_compile_context_create(nullptr);
  if (compileContext != nullptr) pcre2_set_newline(compileContext, PCRE2_NEWLINE_LF);
  FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(units.data()), units.size(), CompileOptions, &errorCode,
                        &errorOffset, compileContext);
  pcre2_compile_context_free(compileContext);
  const std::string text = Utf16ToUtf8(units);
  if (FCode == nullptr) {
    const std::string message = LibraryMessage(errorCode);
    // The position as users have always been told it: in bytes of the UTF-8 form.
    const size_t position = Utf8Length(std::u16string_view(units).substr(0, std::min<size_t>(errorOffset, units.size())));
    throw EPatternError("Invalid Pattern '" + text + "': error at position " + std::to_string(position) + ": " + message,
                        position, message);
  }
  pcre2_pattern_info(FCode, PCRE2_INFO_CAPTURECOUNT, &FCaptureCount);
  // The interpreter matches the same as the JIT: a library without JIT, or a pattern that the JIT
  // refuses (one with thousands of groups), is matched by the interpreter.
  pcre2_jit_compile(FCode, PCRE2_JIT_COMPLETE);
  FMatchData = pcre2_match_data_create_from_pattern(FCode, nullptr);
  FMatchContext = pcre2_match_context_create(nullptr);
  if (FMatchData == nullptr || FMatchContext == nullptr) {
    Release();
    throw EPluginError("Failed to study pattern'" + text + "' : " + LibraryMessage(PCRE2_ERROR_NOMEMORY));
  }
  pcre2_set_match_limit(FMatchContext, PatternMatchLimit);
  pcre2_set_depth_limit(FMatchContext, PatternDepthLimit);
}

TCompiledPattern::~TCompiledPattern() { Release(); }

void TCompiledPattern::Release() {
  pcre2_match_context_free(FMatchContext);
  pcre2_match_data_free(FMatchData);
  pcre2_code_free(FCode);
  FMatchContext = nullptr;
  FMatchData = nullptr;
  FCode = nullptr;
}

bool TCompiledPattern::Find(std::u16string_view subject, size_t start, size_t& matchStart, size_t& matchEnd) {
  // Subjects come from our own UTF-16 to UTF-8 conversion and are well-formed.
  int result = pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                           PCRE2_NO_UTF_CHECK, FMatchData, FMatchContext);
  if (result == PCRE2_ERROR_NOMATCH) return false;
  if (result < 0) throw EPluginError(MatchErrorName(result));
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(FMatchData);
  matchStart = ovector[0];
  matchEnd = ovector[1];
  return true;
}

std::u16string_view TCompiledPattern::FirstGroup(std::u16string_view subject) const {
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(FMatchData);
  if (FCaptureCount == 0 || ovector[2] == PCRE2_UNSET) return {};
  return subject.substr(ovector[2], ovector[3] - ovector[2]);
}

void CompileUserPattern(std::u16string_view pattern) { TCompiledPattern compiled(pattern); }

bool ReplaceAllMatches(std::u16string_view subject, TCompiledPattern& pattern, std::u16string_view templateText,
                       std::u16string& result, size_t resultLimit) {
  bool firstGroup = templateText == FirstGroupTemplate;
  result.clear();
  size_t taken = 0;
  size_t start = 0;
  size_t matchStart = 0;
  size_t matchEnd = 0;
  bool matched = false;
  size_t counted = 0;
  size_t bytes = 0;
  while (start <= subject.size() && pattern.Find(subject, start, matchStart, matchEnd)) {
    matched = true;
    if (firstGroup && !pattern.HasGroups()) throw EPluginError("Invalid substitution variable $1");
    result.append(subject, taken, matchStart - taken);
    result.append(firstGroup ? pattern.FirstGroup(subject) : templateText);
    if (OverLimit(result, resultLimit, counted, bytes)) throw EPluginError(PatternGrowthTooLargeText());
    taken = matchEnd;
    start = matchEnd == matchStart ? NextCharacter(subject, matchStart) : matchEnd;
  }
  result.append(subject, taken);
  if (OverLimit(result, resultLimit, counted, bytes)) throw EPluginError(PatternGrowthTooLargeText());
  return matched;
}

TUtf16Measure MeasureUtf16(std::u16string_view text) {
  // Sums of comparisons: a unit of a pair counts two bytes. Over blocks of a fixed length the
  // compiler turns them into vector code, which it does not for a loop of unknown length.
  constexpr size_t Block = 16;
  size_t twoOrMore = 0;
  size_t three = 0;
  size_t surrogates = 0;
  size_t i = 0;
  for (; i + Block <= text.size(); i += Block) {
    uint16_t blockTwoOrMore = 0;
    uint16_t blockThree = 0;
    uint16_t blockSurrogates = 0;
    for (size_t j = 0; j < Block; ++j) {
      const char16_t unit = text[i + j];
      blockTwoOrMore += unit >= 0x80;
      blockThree += unit >= 0x800;
      blockSurrogates += (unit & 0xF800) == 0xD800;
    }
    twoOrMore += blockTwoOrMore;
    three += blockThree;
    surrogates += blockSurrogates;
  }
  for (; i < text.size(); ++i) {
    const char16_t unit = text[i];
    twoOrMore += unit >= 0x80;
    three += unit >= 0x800;
    surrogates += (unit & 0xF800) == 0xD800;
  }
  return {text.size() + twoOrMore + three - surrogates, surrogates};
}

size_t Utf8Length(std::u16string_view text) { return MeasureUtf16(text).Utf8Bytes; }

bool HasLoneSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsSurrogate(text[i]) && !IsPaired(text, i)) return true;
  }
  return false;
}

void AssignWellFormed(std::u16string_view text, std::u16string& out) {
  out.assign(text);
  for (size_t i = 0; i < out.size(); ++i) {
    if (IsSurrogate(text[i]) && !IsPaired(text, i)) out[i] = ReplacementUnit;
  }
}

std::string PatternGrowthTooLargeText() {
  return "The patterns make the text longer by more than " + std::to_string(PatternGrowthLimit) + " bytes";
}

std::string MatchErrorName(int errorCode) {
  // Every error that pcre2_match can give, under the name that the error texts have always used.
  static const std::pair<int, const char*> names[] = {
#define LEXOVAR_MATCH_ERROR(name) {PCRE2_ERROR_##name, "PCRE_ERROR_" #name}
      LEXOVAR_MATCH_ERROR(NOMATCH),       LEXOVAR_MATCH_ERROR(PARTIAL),       LEXOVAR_MATCH_ERROR(BADDATA),
      LEXOVAR_MATCH_ERROR(MIXEDTABLES),   LEXOVAR_MATCH_ERROR(BADMAGIC),      LEXOVAR_MATCH_ERROR(BADMODE),
      LEXOVAR_MATCH_ERROR(BADOFFSET),     LEXOVAR_MATCH_ERROR(BADOPTION),     LEXOVAR_MATCH_ERROR(BADUTFOFFSET),
      LEXOVAR_MATCH_ERROR(CALLOUT),       LEXOVAR_MATCH_ERROR(INTERNAL),      LEXOVAR_MATCH_ERROR(JIT_BADOPTION),
      LEXOVAR_MATCH_ERROR(JIT_STACKLIMIT), LEXOVAR_MATCH_ERROR(MATCHLIMIT),   LEXOVAR_MATCH_ERROR(NOMEMORY),
      LEXOVAR_MATCH_ERROR(NULL),          LEXOVAR_MATCH_ERROR(RECURSELOOP),   LEXOVAR_MATCH_ERROR(DEPTHLIMIT),
      LEXOVAR_MATCH_ERROR(HEAPLIMIT),     LEXOVAR_MATCH_ERROR(BADOFFSETLIMIT),
#undef LEXOVAR_MATCH_ERROR
  };
  for (const auto& [code, name] : names) {
    if (code == errorCode) return name;
  }
  if (errorCode <= PCRE2_ERROR_UTF8_ERR1 && errorCode >= PCRE2_ERROR_UTF8_ERR21) {
    return "PCRE_ERROR_UTF8_ERR" + std::to_string(PCRE2_ERROR_UTF8_ERR1 - errorCode + 1);
  }
  return "PCRE_ERROR_" + std::to_string(errorCode);
}

}  // namespace lexovar
