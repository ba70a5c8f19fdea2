// Any bytes as a text history: the reader takes every text, walks exactly the lines that the
// count before a run promised, and hands on only lines of the text with their space.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text_file.h"
#include "plugin/import/text_history_reader.h"

namespace {

class TCheckingSink : public lexovar::ITextHistorySink {
 public:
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
  return 0;
}
