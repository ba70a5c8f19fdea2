// Any bytes as a text history: the reader takes every text, walks exactly the lines that the
// count before a run promised, and hands on only lines of the text with their space. Read in two
// pieces, as a file read in blocks is, the bytes give the same text and the same lines.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <vector>

#include "platform/text_file.h"
#include "plugin/import/text_history_reader.h"
#include "plugin/import/text_lines.h"

namespace {

class TCheckingSink : public lexovar::ITextHistorySink {
 public:
  void OwnBlockStarted(std::u16string_view, std::u16string_view accountKey) override {
    if (accountKey.find(u" - ") == std::u16string_view::npos) std::abort();
  }
  void CountOwnLine(std::u16string& line, std::u16string_view accountKey) override {
    if (line.empty() || line.back() != u' ' || accountKey.find(u" - ") == std::u16string_view::npos) std::abort();
  }
  bool LineRead() override { return ++Lines, true; }

  uint64_t Lines = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TCheckingSink sink;
  lexovar::ReadTextHistory(lexovar::DecodeText(bytes), u"fuzz", sink);
  if (sink.Lines != lexovar::CountTextHistoryLines(bytes)) std::abort();

  const std::u16string whole = lexovar::DecodeText(bytes);
  const size_t cut = size / 2;
  lexovar::TTextDecoder decoder;
  std::u16string first, second;
  decoder.Append(bytes.substr(0, cut), false, first);
  decoder.Append(bytes.substr(cut), true, second);
  if (first + second != whole) std::abort();
  std::vector<std::u16string> wholeLines, cutLines;
  lexovar::ForEachLine(std::u16string_view(whole), [&](std::u16string_view line) { return wholeLines.emplace_back(line), true; });
  lexovar::TLineCutter cutter;
  const auto collect = [&](std::u16string_view line) { return cutLines.emplace_back(line), true; };
  cutter.Add(first, false, collect);
  cutter.Add(second, true, collect);
  if (cutLines != wholeLines) std::abort();
  return 0;
}
