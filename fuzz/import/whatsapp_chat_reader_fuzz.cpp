// Any bytes as a WhatsApp chat, as a text or inside a ZIP archive: the survey and the reading
// complete or report damage, and the reading hands on only senders that the survey counted,
// never more messages than it counted.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/fuzz_require.h"
#include "plugin/chat_sources/whatsapp_chat_reader.h"
#include "plugin/chat_sources/zip_chat_entry.h"

namespace {

using lexovar::fuzz::Require;

class TCheckingSink : public lexovar::IWhatsAppChatSink {
 public:
  explicit TCheckingSink(const lexovar::TWhatsAppSurvey& survey) {
    for (const auto& [name, count] : survey.Senders) FSenders.insert(name);
    FLimit = survey.Messages;
  }
  void MessageRead(const lexovar::TWhatsAppMessage& message) override {
    // A message without words (a placeholder, or nothing left of its text) is handed on too: its
    // minute keeps its place among the messages counted; one with words has a text.
    Require(FSenders.contains(std::u16string(message.Sender)) && ++FMessages <= FLimit &&
            (!message.HasWords || !message.Text.empty()));
  }
  bool Progress(uint64_t) override { return true; }

 private:
  std::set<std::u16string> FSenders;
  uint64_t FLimit = 0;
  uint64_t FMessages = 0;
};

std::unique_ptr<lexovar::IByteSource> Open(std::string_view bytes) {
  if (bytes.starts_with("PK")) {
    return std::make_unique<lexovar::TZipChatEntrySource>(lexovar::TZipChatEntrySource::TInMemory(), bytes);
  }
  return std::make_unique<lexovar::TMemoryByteSource>(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const lexovar::TWhatsAppSurvey survey = lexovar::SurveyWhatsAppChat(*Open(bytes));
    TCheckingSink sink(survey);
    lexovar::ReadWhatsAppChat(*Open(bytes), survey.DayFirst, sink);
  } catch (const lexovar::EDamagedExport&) {
  }
  return 0;
}
