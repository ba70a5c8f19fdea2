// The counts of one of the plug-in's store files ("word=count" lines, UTF-16LE with its mark),
// for the host's --top listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lexovar::host {

struct WordCount {
  std::u16string word;
  int64_t count = 0;
};

// Every "word=count" line of the file in its order. Lines that are not one are skipped and
// described in `problems`. Throws std::runtime_error when the file cannot be read.
std::vector<WordCount> ReadStoreFile(const std::string& path, std::vector<std::string>& problems);
// The `limit` most used words: greatest count first, equal counts by word.
std::vector<WordCount> MostUsedWords(std::vector<WordCount> words, size_t limit);

}  // namespace lexovar::host
