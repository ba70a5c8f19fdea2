// The key-word table as a CSV file.
#include "plugin/export/key_words_csv.h"

#include "platform/user_file.h"
#include "platform/utf.h"
#include "plugin/common/texts.h"
#include "plugin/export/csv_file.h"
#include "plugin/insights/insights_lines.h"

namespace lexovar {

std::string KeyWordsCsvBytes(std::span<const TKeyWord> keyWords) {
  std::string bytes;
  auto addLine = [&bytes](std::u16string_view line) {
    AppendUtf8(line, bytes);
    bytes += "\r\n";
  };
  // The mark and the header form one text, so the mark precedes the first field and gets no line
  // end of its own.
  addLine(std::u16string(ByteOrderMark) + std::u16string(KeyWordsCsvHeader));
  for (const TKeyWord& key : keyWords) {
    std::u16string record;
    // Only the word can need quoting; the other fields are numbers.
    AppendCsvField(key.Word, record);
    record += u',' + IntToText(key.AccountCount) + u',' + IntToText(key.ReferenceCount) + u',' +
              FigureText(key.AccountRate) + u',' + FigureText(key.ReferenceRate) + u',' +
              (key.OnlyHere ? std::u16string() : FigureText(key.LogRatio)) + u',' + FigureText(key.G2);
    addLine(record);
  }
  return bytes;
}

void WriteKeyWordsCsvFile(const std::string& path, std::span<const TKeyWord> keyWords) {
  // The bytes are all built before the write begins, so a throw while building them writes
  // nothing.
  WriteUserFile(path, KeyWordsCsvBytes(keyWords));
}

}  // namespace lexovar
