// The common-word list behind "Hide common words": a UTF-8 file beside the plug-in with a
// section per language ("[English]", "[Russian]"), one word a line, lines starting with "#"
// ignored. Every section applies at once (people write in more than one language); a word
// matches case-insensitively. Hiding changes what is shown and computed, never the stored counts.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "plugin/insights/insights.h"

namespace lexovar {

inline constexpr std::string_view CommonWordsFileName = "CommonWords.txt";

class TCommonWords {
 public:
  TCommonWords() = default;
  // From the file's text (a byte-order mark is allowed; ill-formed UTF-8 becomes U+FFFD).
  static TCommonWords FromUtf8(std::string_view bytes);
  // Throws std::runtime_error naming the file when it cannot be read.
  static TCommonWords FromFile(const std::string& path);

  bool Contains(std::u16string_view word) const;
  // The words that are not common, in the same order.
  TWordCounts Without(const TWordCounts& words) const;
  size_t Size() const { return FUpperCaseWords.size(); }

 private:
  std::unordered_set<std::u16string> FUpperCaseWords;
};

// The list at the path, or null when it cannot be read (the reason goes to the error log): the
// words are then all shown.
std::shared_ptr<const TCommonWords> ReadCommonWordsOrLog(const std::string& path);

}  // namespace lexovar
