// A word list as a CSV file for spreadsheet programs: a "Word,Used,Rank" header, quoting as RFC
// 4180 has it, UTF-8 with a byte-order mark (so that Cyrillic reads right) and CR LF line ends.
#include "plugin/export/csv_file.h"

#include "platform/files.h"
#include "platform/utf.h"
#include "plugin/common/texts.h"

namespace lexovar {

namespace {

bool NeedsQuotes(std::u16string_view field) {
  return field.find_first_of(u",\"\r\n") != std::u16string_view::npos;
}

}  // namespace

void AppendCsvField(std::u16string_view field, std::u16string& out) {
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

std::u16string CsvRecord(std::u16string_view word, int32_t count, size_t rank) {
  std::u16string record;
  AppendCsvField(word, record);
  record += u',';
  record += IntToText(count);
  record += u',';
  record += IntToText(static_cast<int64_t>(rank));
  return record;
}

void ForEachCsvLine(std::span<const RankedWord> rows, const std::function<void(std::u16string_view)>& onLine) {
  onLine(std::u16string(ByteOrderMark) + std::u16string(CsvHeader));
  size_t rank = 0;
  for (const auto& [word, count] : rows) onLine(CsvRecord(word, count, ++rank));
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
  WriteFileAtomically(path, CsvFileBytes(rows));
}

}  // namespace lexovar
