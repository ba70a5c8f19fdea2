#include "tests/faults/harness_inputs.h"

#include "platform/utf.h"
#include "platform/wide_string.h"
#include "tools/history_writer/history_writer.h"

namespace lexovar::test {

namespace {

std::string BigEndian16(size_t value) {
  return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

intptr_t Address(const void* pointer) { return reinterpret_cast<intptr_t>(pointer); }

}  // namespace

std::string Utf16File(std::u16string_view lines) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : lines) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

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

void UseSettings(THostHarness& host, std::u16string_view settingsText, std::u16string_view patterns) {
  THostOptionsRecord& record = host.Service().Record();
  record.Initialized = 1;
  ReplaceWideString(&record.SettingsVersion, u"2.2.0");
  ReplaceWideString(&record.SettingsText, settingsText);
  if (!patterns.empty()) ReplaceWideString(&record.PatternsText, patterns);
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

TImportReport HeadlessImport(THostHarness& host, const std::string& folder) {
  TImportReport report;
  const TImportProgress progress{&report, nullptr, [](void* context, const char16_t* line) {
                                   static_cast<TImportReport*>(context)->Lines.emplace_back(line);
                                 }};
  const std::u16string path = Utf8ToUtf16OrEmpty(folder);
  report.Finished = host.Send(HostMessageId::HeadlessImport, 0, Address(path.c_str()), Address(&progress)).Answer == 1;
  return report;
}

}  // namespace lexovar::test
