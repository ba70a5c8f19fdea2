// The common-word list behind "Hide common words": a UTF-8 file beside the plug-in with a section
// per language ("[English]", "[Russian]"), one word a line, lines starting with "#" ignored.
#include "plugin/insights/common_words.h"

#include "platform/files.h"
#include "platform/text_file.h"
#include "platform/unicode_case.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"

namespace lexovar {

namespace {

// Strips spaces and tabs from both ends, so u"  the\t" gives u"the"; a line holding only blanks
// gives an empty view.
std::u16string_view Trimmed(std::u16string_view line) {
  const auto first = line.find_first_not_of(u" \t");
  if (first == std::u16string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(u" \t") - first + 1);
}

}  // namespace

// Each trimmed line that is not empty and does not open with "#" or "[" becomes one word, so
// section headers are skipped and every section merges into one set. Repeated words collapse into
// a single entry.
TCommonWords TCommonWords::FromUtf8(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  TCommonWords list;
  for (const std::u16string& line : SplitLines(Utf8ToUtf16Replacing(bytes))) {
    const std::u16string_view word = Trimmed(line);
    if (word.empty() || word.front() == u'#' || word.front() == u'[') continue;
    list.FUpperCaseWords.insert(UpperUnits(word));
  }
  return list;
}

TCommonWords TCommonWords::FromFile(const std::string& path) {
  return FromUtf8(ReadWholeFile(path));
}

// An empty list answers false before any case is changed. The thread_local buffer is reused across
// calls without a new allocation each time, and threads sharing one list each get their own.
bool TCommonWords::Contains(std::u16string_view word) const {
  if (FUpperCaseWords.empty()) return false;
  thread_local std::u16string upper;
  upper.assign(word);
  for (char16_t& unit : upper) unit = UpperUnit(unit);
  return FUpperCaseWords.contains(upper);
}

// Keeps the input order; the reserve covers the case where no word is common.
TWordCounts TCommonWords::Without(const TWordCounts& words) const {
  TWordCounts kept;
  kept.reserve(words.size());
  for (const auto& word : words)
    if (!Contains(word.first)) kept.push_back(word);
  return kept;
}

// Any std::exception, including the read error from FromFile, is logged and turned into null.
std::shared_ptr<const TCommonWords> ReadCommonWordsOrLog(const std::string& path) {
  try {
    return std::make_shared<const TCommonWords>(TCommonWords::FromFile(path));
  } catch (const std::exception& error) {
    ReportErrorQuietly("The common-word list cannot be read: " + std::string(error.what()));
    return nullptr;
  }
}

}  // namespace lexovar
