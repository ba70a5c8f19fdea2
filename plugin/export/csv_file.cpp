// A word list as a CSV file for spreadsheet programs: a "Word,Used,Rank" header, quoting as RFC
// 4180 has it, UTF-8 with a byte-order mark (so that Cyrillic reads right) and CR LF line ends.
#include "plugin/export/csv_file.h"

#include <algorithm>
#include <functional>

#include "platform/user_file.h"
#include "platform/utf.h"
#include "plugin/common/texts.h"

namespace lexovar {

namespace {

bool NeedsQuotes(std::u16string_view field) {
  return field.find_first_of(u",\"\r\n") != std::u16string_view::npos;
}

void AppendField(std::u16string_view field, std::u16string& out) {
  if (!NeedsQuotes(field)) {
    out += field;
    return;
  }
  out += u'"';
  for (char16_t unit : field) {
    if (unit == u'"') out += u'"';
    out += unit;
  }
  out += u'"';
}

}  // namespace

std::u16string CsvRecord(std::u16string_view word, int32_t count, size_t rank) {
  std::u16string record;
  AppendField(word, record);
  record += u',';
  record += IntToText(count);
  record += u',';
  record += IntToText(static_cast<int64_t>(rank));
  return record;
}

std::vector<size_t> FrequencyRanks(std::span<const RankedWord> rows) {
  std::vector<int32_t> mostFirst;
  mostFirst.reserve(rows.size());
  for (const auto& row : rows) mostFirst.push_back(row.second);
  // Rows most used first, as most callers give them, need no sort.
  if (!std::is_sorted(mostFirst.begin(), mostFirst.end(), std::greater<>())) std::sort(mostFirst.begin(), mostFirst.end(), std::greater<>());
  std::vector<size_t> ranks;
  ranks.reserve(rows.size());
  for (const auto& row : rows)
    ranks.push_back(1 + static_cast<size_t>(std::lower_bound(mostFirst.begin(), mostFirst.end(), row.second, std::greater<>()) - mostFirst.begin()));
  return ranks;
}

void ForEachCsvLine(std::span<const RankedWord> rows, const std::function<void(std::u16string_view)>& onLine) {
  onLine(std::u16string(ByteOrderMark) + std::u16string(CsvHeader));
  const std::vector<size_t> ranks = FrequencyRanks(rows);
  for (size_t row = 0; row < rows.size(); ++row) onLine(CsvRecord(rows[row].first, rows[row].second, ranks[row]));
}

std::string CsvFileBytes(std::span<const RankedWord> rows) {
  std::string bytes;
  ForEachCsvLine(rows, [&bytes](std::u16string_view line) {
    AppendUtf8(line, bytes);
    bytes += "\r\n";
  });
  return bytes;
}

void WriteCsvFile(const std::string& path, std::span<const RankedWord> rows) {
  WriteUserFile(path, CsvFileBytes(rows));
}

}  // namespace lexovar
