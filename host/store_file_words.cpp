/*
 * Reads a plug-in store file into word and count pairs, and picks the most used of them.
 * ReadStoreFile decodes the whole file, splits it into lines and keeps each line that splits at
 * its first "=" into a word and a whole decimal count. MostUsedWords then sorts only the leading
 * part of that list.
 */
#include "host/store_file_words.h"

#include <algorithm>
#include <charconv>

#include "platform/files.h"
#include "platform/text_file.h"
#include "platform/utf.h"

namespace lexovar::host {

namespace {

bool ReadCount(std::u16string_view text, int64_t& count) {
  const std::string digits = Utf16ToUtf8(text);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  // The whole text must be the number, so "12x" and "" are refused, as is a count out of int64_t's
  // range.
  return error == std::errc{} && end == digits.data() + digits.size() && !digits.empty();
}

}  // namespace

std::vector<WordCount> ReadStoreFile(const std::string& path, std::vector<std::string>& problems) {
  std::vector<WordCount> words;
  const auto lines = SplitLines(DecodeText(ReadWholeFile(path)));
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::u16string_view line = lines[i];
    // The first "=" splits the line, so the word cannot contain one, and "a=b=3" fails because
    // "b=3" is no count.
    const size_t equals = line.find(u'=');
    WordCount entry;
    if (equals == std::u16string_view::npos || !ReadCount(line.substr(equals + 1), entry.count)) {
      problems.push_back(path + ":" + std::to_string(i + 1) + ": not a word=count line (skipped)");
      continue;
    }
    entry.word = line.substr(0, equals);
    words.push_back(std::move(entry));
  }
  return words;
}

std::vector<WordCount> MostUsedWords(std::vector<WordCount> words, size_t limit) {
  const auto moreUsed = [](const WordCount& a, const WordCount& b) {
    return a.count != b.count ? a.count > b.count : a.word < b.word;
  };
  // A limit above the list's size keeps every word, sorted.
  const size_t kept = std::min(limit, words.size());
  std::partial_sort(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(kept), words.end(), moreUsed);
  words.resize(kept);
  return words;
}

}  // namespace lexovar::host
