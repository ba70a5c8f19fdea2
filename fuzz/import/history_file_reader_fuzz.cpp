// Any bytes as a history file: the reader completes, cancels or reports damage, at rising
// positions that never pass the end; read in tiny blocks, so that every field and text straddles
// blocks somewhere, it hands on exactly what it hands on when the whole file is one block. Each
// record's bytes run from the last position to its own.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/import/history_file_reader.h"

namespace {

// What one reading handed on and how it ended.
struct TReading {
  std::vector<std::string> Texts;
  std::vector<uint64_t> Positions;
  std::vector<std::string> Records;
  std::u16string AccountKey;
  std::u16string HeaderKey;
  int Outcome = 0;  // 1 complete, 2 cancelled, 3 damaged
  std::string Damage;

  bool operator==(const TReading&) const = default;
};

class TRecordingSink : public lexovar::IHistoryFileSink {
 public:
  TRecordingSink(TReading& reading, uint64_t size) : FReading(reading), FSize(size) {}

  void CountOwnMessage(std::string_view encodedText, std::u16string_view accountKey, uint8_t) override {
    if (encodedText.size() > FSize) std::abort();
    FReading.Texts.emplace_back(encodedText);
    FReading.AccountKey = accountKey;
  }
  void HeaderRead(std::u16string_view accountKey) override { FReading.HeaderKey = accountKey; }
  bool RecordRead(uint64_t position, std::string_view record) override {
    const uint64_t last = FReading.Positions.empty() ? 0 : FReading.Positions.back();
    if (position <= last || position > FSize) std::abort();
    if (record.size() > position - last || (!FReading.Positions.empty() && record.size() != position - last)) std::abort();
    FReading.Positions.push_back(position);
    FReading.Records.emplace_back(record);
    return FReading.Positions.size() < 100000;
  }

 private:
  TReading& FReading;
  uint64_t FSize;
};

TReading Read(std::string_view file, size_t blockBytes) {
  TReading reading;
  TRecordingSink sink(reading, file.size());
  lexovar::TMemoryByteSource source(file);
  try {
    const bool complete = lexovar::ReadHistoryFile(source, 2, sink, blockBytes);
    reading.Outcome = complete ? 1 : 2;
  } catch (const lexovar::EDamagedHistoryFile& damage) {
    reading.Outcome = 3;
    reading.Damage = damage.what();
  }
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const TReading whole = Read(file, file.size() + 1);
  for (const size_t blockBytes : {size_t{1}, size_t{7}}) {
    if (!(Read(file, blockBytes) == whole)) std::abort();
  }
  return 0;
}
