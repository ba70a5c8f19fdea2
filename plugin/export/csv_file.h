// A word list as a CSV file for spreadsheet programs: a "Word,Used,Rank" header, quoting as
// RFC 4180 has it, UTF-8 with a byte-order mark (so that Cyrillic reads right) and CR LF line ends.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "plugin/store/word_ranking.h"

namespace lexovar {

// The first record; a file starts with the byte-order mark before it.
inline constexpr std::u16string_view CsvHeader = u"Word,Used,Rank";
inline constexpr std::u16string_view ByteOrderMark = u"\uFEFF";

// One field of a record, quoted when it holds a comma, a quote or a line break.
void AppendCsvField(std::u16string_view field, std::u16string& out);
// One record without its line end; the rank is the row's position from 1.
std::u16string CsvRecord(std::u16string_view word, int32_t count, size_t rank);
// The mark and the header as one text, then every row, each without its line end: the lines of
// the file, for a caller that prints them.
void ForEachCsvLine(std::span<const RankedWord> rows, const std::function<void(std::u16string_view)>& onLine);
// The whole file.
std::string CsvFileBytes(std::span<const RankedWord> rows);
// Replaces the file atomically; throws std::runtime_error naming the path when it cannot.
void WriteCsvFile(const std::string& path, std::span<const RankedWord> rows);

}  // namespace lexovar
