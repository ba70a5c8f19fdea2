// What the fault tests hand a plug-in in a host harness: store file lines, texts that make patterns
// backtrack, and history files sound or damaged.
#include "tests/faults/harness_inputs.h"

#include "tools/history_writer/history_writer.h"

namespace lexovar::test {

namespace {

std::string BigEndian16(size_t value) {
  return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

}  // namespace

std::u16string ManyEntries(size_t count) {
  // Zero-padded numbers keep the lines in the store's order.
  std::u16string lines;
  for (size_t index = 0; index < count; ++index) {
    const std::string number = std::to_string(100000 + index);
    const std::u16string digits(number.begin(), number.end());
    lines += u"Word" + digits + u"=" + digits + u"\r\n";
  }
  return lines;
}

std::u16string CatastrophicText() { return std::u16string(5000, u'a') + u"!"; }

std::string HistoryHeader(std::string_view identifier, std::string_view name) {
  return "YSV" + std::string(41, '\0') + BigEndian16(identifier.size()) + std::string(identifier) +
         BigEndian16(name.size()) + std::string(name);
}

std::string HistoryRecord(std::string_view tagLengthField, std::string_view tag, std::string_view textLengthField,
                          std::string_view encodedText, bool own) {
  return std::string(16, '\0') + std::string(tagLengthField) + std::string(tag) + std::string(4, '\0') +
         (own ? '\x01' : '\0') + std::string(4, '\0') + std::string(textLengthField) + std::string(encodedText);
}

std::string OwnHistoryRecord(std::string_view utf8) {
  const std::string encoded = EncodeForYsvDecode11(utf8);
  return HistoryRecord(BigEndian16(0), "", BigEndian16(encoded.size()), encoded);
}

std::string WriteSoundHistoryFolder(const std::string& folder) {
  WriteBytes(folder + "InfICQ_111.ysv", HistoryHeader("111", "Anna") + OwnHistoryRecord("imported words"));
  return folder;
}

}  // namespace lexovar::test
