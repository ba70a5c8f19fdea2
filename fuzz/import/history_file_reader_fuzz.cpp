// Any bytes as a history file: the reader completes, cancels or reports damage, and every text
// it hands on lies inside the file, at rising positions that never pass its end.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plugin/import/history_file_reader.h"

namespace {

class TCheckingSink : public lexovar::IHistoryFileSink {
 public:
  explicit TCheckingSink(std::string_view file) : FFile(file) {}

  void CountOwnMessage(std::string_view encodedText, std::u16string_view, uint8_t) override {
    const bool inside = encodedText.data() >= FFile.data() &&
                        encodedText.data() + encodedText.size() <= FFile.data() + FFile.size();
    if (!inside || encodedText.size() > 65535) std::abort();
  }
  bool RecordRead(uint64_t position) override {
    if (position <= FLastPosition || position > FFile.size()) std::abort();
    FLastPosition = position;
    return ++FRecords < 100000;
  }

 private:
  std::string_view FFile;
  uint64_t FLastPosition = 0;
  uint64_t FRecords = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  TCheckingSink sink(file);
  try {
    lexovar::ReadHistoryFile(file, 2, sink);
  } catch (const lexovar::EDamagedHistoryFile&) {
  }
  return 0;
}
