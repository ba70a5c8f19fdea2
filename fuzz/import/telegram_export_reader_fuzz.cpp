// Any bytes as a Telegram export: the reader completes or reports damage, chats open and close
// in pairs, and every message arrives inside an open chat.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_require.h"
#include "plugin/chat_sources/telegram_export_reader.h"

namespace {

using lexovar::fuzz::Require;

class TCheckingSink : public lexovar::ITelegramExportSink {
 public:
  void OwnerFound(std::string_view fromId) override { Require(fromId.starts_with("user")); }
  void ChatStarted(const lexovar::TTelegramChat&) override {
    Require(!FInChat);
    FInChat = true;
  }
  void MessageRead(const lexovar::TTelegramMessage&) override { Require(FInChat); }
  void ChatFinished() override {
    Require(FInChat);
    FInChat = false;
  }
  bool Progress(uint64_t) override { return true; }

 private:
  bool FInChat = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lexovar::TMemoryByteSource source(std::string_view(reinterpret_cast<const char*>(data), size));
  TCheckingSink sink;
  try {
    lexovar::ReadTelegramExport(source, sink);
  } catch (const lexovar::EDamagedExport&) {
  }
  return 0;
}
