// The text cleaning written step by step as it was first described, slow on purpose: every text
// reads the smiley file, compiles every pattern and passes through the code page for each literal.
#include "tests/engine/reference_cleaner.h"

// Must be defined before pcre2.h to select the 8-bit functions; every subject and pattern here is
// UTF-8.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/ansi_codepage.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/engine/smiley_codes.h"
#include "plugin/engine/user_pattern.h"

namespace lexovar::test {

namespace {

// A negative length from PCRE2, which also covers a message too long for the 256-unit buffer,
// becomes "unknown error".
std::string PcreMessage(int code) {
  PCRE2_UCHAR buffer[256];
  int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  return length < 0 ? std::string("unknown error") : std::string(reinterpret_cast<char*>(buffer), length);
}

// Owns one compiled pattern. pcre2_code_free does nothing for null, so a TPattern whose compile
// failed is destroyed without harm when the throw unwinds it.
struct TPattern {
  pcre2_code* Code = nullptr;
  ~TPattern() { pcre2_code_free(Code); }
};

// Compiles with LF as the only newline, multiline anchors and lazy quantifiers by default. In "^>
// .*$" the lazy ".*" still grows until "$" matches before the LF, and it swallows a preceding CR
// because "." matches CR. The context is freed before any throw, and the error text names the
// failing offset.
std::unique_ptr<TPattern> Compile(const std::string& pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  auto compiled = std::make_unique<TPattern>();
  compiled->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(),
                                 PCRE2_MULTILINE | PCRE2_UNGREEDY | PCRE2_UTF | PCRE2_NEVER_BACKSLASH_C, &error, &offset, context);
  pcre2_compile_context_free(context);
  if (compiled->Code == nullptr) {
    throw EPluginError("Invalid Pattern '" + pattern + "': error at position " + std::to_string(offset) + ": " +
                       PcreMessage(error));
  }
  // A pattern that the JIT refuses is matched by the interpreter.
  pcre2_jit_compile(compiled->Code, PCRE2_JIT_COMPLETE);
  return compiled;
}

// Replaces every match from left to right. The text between matches is copied unchanged, and each
// match becomes either group 1 (only for the exact template "$1") or the template taken literally.
// A match error, "$1" on a pattern with no groups, or a result over resultLimit ends the loop; the
// PCRE2 objects are freed before the EPluginError is thrown.
std::string ReplaceAllMatchesReference(const std::string& subject, const TPattern& pattern, const std::string& templ,
                                       size_t resultLimit) {
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(pattern.Code, nullptr);
  pcre2_match_context* context = pcre2_match_context_create(nullptr);
  // These limits bound backtracking; exceeding one gives a negative rc, which is named by
  // MatchErrorName.
  pcre2_set_match_limit(context, PatternMatchLimit);
  pcre2_set_depth_limit(context, PatternDepthLimit);
  uint32_t groups = 0;
  pcre2_pattern_info(pattern.Code, PCRE2_INFO_CAPTURECOUNT, &groups);
  std::string result;
  // a marks the end of the text already copied and start marks where the next search begins; the
  // two differ only after an empty match.
  size_t a = 0;
  size_t start = 0;
  std::string failure;
  while (true) {
    int rc = pcre2_match(pattern.Code, reinterpret_cast<PCRE2_SPTR>(subject.c_str()), subject.size(), start, 0, data,
                         context);
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc < 0) {
      failure = MatchErrorName(rc);
      break;
    }
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    size_t s = ovector[0];
    size_t e = ovector[1];
    result += subject.substr(a, s - a);
    if (templ == "$1") {
      if (groups == 0) {
        failure = "Invalid substitution variable $1";
        break;
      }
      // An optional group that took no part in the match adds nothing.
      if (ovector[2] != PCRE2_UNSET) result += subject.substr(ovector[2], ovector[3] - ovector[2]);
    } else {
      result += templ;
    }
    // Checking after each replacement stops a runaway expansion early; the tail added below is
    // checked again.
    if (result.size() > resultLimit) {
      failure = PatternGrowthTooLargeText();
      break;
    }
    a = e;
    start = e;
    // After an empty match the search moves one whole code point forward by skipping UTF-8
    // continuation bytes (10xxxxxx). For example, an empty match at 0 in "é" (C3 A9) moves start
    // to 2, not 1. Without this step the loop would repeat forever.
    if (s == e) {
      start = s + 1;
      while (start < subject.size() && (static_cast<unsigned char>(subject[start]) & 0xC0) == 0x80) ++start;
    }
    // start equal to the size is still searched, so an empty match at the very end is found once.
    if (start > subject.size()) break;
  }
  pcre2_match_context_free(context);
  pcre2_match_data_free(data);
  if (!failure.empty()) throw EPluginError(failure);
  result += subject.substr(a);
  if (result.size() > resultLimit) throw EPluginError(PatternGrowthTooLargeText());
  return result;
}

// Matches case-insensitively by upper-casing copies of the text and the literal in the code page,
// but copies the original bytes of the text. Matches do not overlap and are taken left to right.
// An empty literal only sends the text through the code page and back.
std::u16string ReplaceLiteralReference(const std::u16string& text, const std::u16string& literal,
                                       const std::u16string& replacement) {
  std::string t = ToAnsi(text);
  std::string l = ToAnsi(literal);
  std::string r = ToAnsi(replacement);
  if (l.empty()) return FromAnsi(t);
  std::string upperText = t;
  for (char& c : upperText) c = static_cast<char>(AnsiUpper(static_cast<unsigned char>(c)));
  for (char& c : l) c = static_cast<char>(AnsiUpper(static_cast<unsigned char>(c)));
  std::string out;
  size_t i = 0;
  while (i < t.size()) {
    if (upperText.compare(i, l.size(), l) == 0) {
      out += r;
      i += l.size();
    } else {
      out += t[i];
      ++i;
    }
  }
  return FromAnsi(out);
}

}  // namespace

// Runs the steps in a fixed order, and each step works on what the one before it left. The
// observer sees the text after the patterns, before each smiley code and after the links.
void ReferenceCleanText(std::u16string& text, const TSettings& settings, const TPatternList* patterns,
                        const std::string& pluginFolder, const TReferenceObserver& observer) {
  // 1. Quoted lines.
  if (settings.IgnoreQuotedLines) {
    // Deleting quoted lines can only shrink the text, so its own size is the result limit. Each
    // line break stays.
    const std::string subject = Utf16ToUtf8(text);
    text = Utf8ToUtf16OrEmpty(ReplaceAllMatchesReference(subject, *Compile("^> .*$"), "", subject.size()));
  }
  // 2. The user's patterns.
  if (settings.ApplyUserPatterns && patterns != nullptr) {
    std::string templ = settings.ReplaceByFirstGroup ? "$1" : " ";
    std::string subject = Utf16ToUtf8(text);
    // The limit comes from the size before the first pattern and is shared by all of them, so
    // their combined growth is bounded by PatternGrowthLimit.
    const size_t resultLimit = subject.size() + PatternGrowthLimit;
    for (const std::u16string& line : *patterns) {
      if (line.empty()) continue;
      subject = ReplaceAllMatchesReference(subject, *Compile(Utf16ToUtf8(line)), templ, resultLimit);
    }
    text = Utf8ToUtf16OrEmpty(subject);
  }
  observer.AfterPatterns(text);
  // 3. Smiley codes.
  std::vector<std::u16string> codes;
  // A smiley file that cannot be read throws runtime_error, which becomes an empty code list.
  try {
    codes = ReadSmileyCodes(pluginFolder);
  } catch (const std::runtime_error&) {
    codes.clear();
  }
  // Codes are removed in file order, so an earlier one can break a later one. With "2:,12:3", the
  // text "12:3" loses "2:" and becomes "13", and "12:3" no longer matches.
  for (const std::u16string& code : codes) {
    observer.BeforeSmileyCode(text, code);
    text = ReplaceLiteralReference(text, code, u"");
  }
  // 4. Links.
  for (const char16_t* prefix : {u"http://", u"https://", u"ftp://", u"file://", u"mailto:", u"gopher://", u"telnet:",
                                 u"e2dk://", u"wap.", u"www.", u"ftp."}) {
    size_t i = text.find(prefix);
    while (i != std::u16string::npos) {
      size_t end = text.find_first_of(u" \r\n", i);
      text.erase(i, end == std::u16string::npos ? std::u16string::npos : end - i);
      i = text.find(prefix, i);
    }
  }
  observer.AfterLinks(text);
  // 5. Punctuation, then the dashes.
  for (char16_t c : std::u16string_view(
           u".,/\\+*=()[]{}<>\":;!?@#$\u00A3%^&`'~\u2116_\u00A7\u00B0\u00A9\u00AE|\u00AB\u00BB")) {
    // Each mark is removed wherever it stands, one pass through the code page per character.
    text = ReplaceLiteralReference(text, std::u16string(1, c), u"");
  }
  // Only dashes with a space on each side become a single space; "12-15" keeps its hyphen.
  for (const char16_t* dash : {u" - ", u" \u2013 ", u" \u2014 "}) text = ReplaceLiteralReference(text, dash, u" ");
  // 6. and 7. Line breaks.
  text = ReplaceLiteralReference(text, u"\r", u" ");
  text = ReplaceLiteralReference(text, u"\n", u"");
}

}  // namespace lexovar::test
