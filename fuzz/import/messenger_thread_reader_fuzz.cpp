// Any bytes as a Messenger or Instagram thread file: the reader completes or reports damage,
// and keeps the promises of every chat source reader to its sink.
#include <cstdint>
#include <string_view>

#include "fuzz/import/chat_source_checking_sink.h"
#include "plugin/chat_sources/messenger_thread_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  lexovar::TMemoryByteSource source(bytes);
  lexovar::fuzz::TChatSourceCheckingSink sink;
  try {
    lexovar::ReadMessengerThreadFile(source, "thread", sink);
  } catch (const lexovar::EDamagedExport&) {
  }
  return 0;
}
