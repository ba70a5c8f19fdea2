// A word list as a CSV file for spreadsheet programs: a "Word,Used,Rank" header, quoting as
// RFC 4180 has it, UTF-8 with a byte-order mark (so that Cyrillic reads right) and CR LF line ends.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/store/word_ranking.h"

namespace lexovar {

// The first record; a file starts with the byte-order mark before it.
inline constexpr std::u16string_view CsvHeader = u"Word,Used,Rank";
inline constexpr std::u16string_view ByteOrderMark = u"\uFEFF";

// One record without its line end.
std::u16string CsvRecord(std::u16string_view word, int32_t count, size_t rank);
// Each row's frequency rank among the rows, whatever their order: one more than the number of
// rows with a greater count, so that equal counts share a rank (1, 2, 2, 4).
std::vector<size_t> FrequencyRanks(std::span<const RankedWord> rows);
// The mark and the header as one text, then every row in the order given with its frequency
// rank, each without its line end: the lines of the file, for a caller that prints them.
void ForEachCsvLine(std::span<const RankedWord> rows, const std::function<void(std::u16string_view)>& onLine);
// The whole file.
std::string CsvFileBytes(std::span<const RankedWord> rows);
// Writes the file the user named as WriteUserFile does (a link followed, the mode kept, a pipe
// written directly); throws std::runtime_error naming the path when it cannot.
void WriteCsvFile(const std::string& path, std::span<const RankedWord> rows);

}  // namespace lexovar
