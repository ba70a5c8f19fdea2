// The chat text inside a WhatsApp ZIP export, read through libarchive as a stream: "_chat.txt",
// "WhatsApp Chat with NAME.txt" (or its Russian form), else the first ".txt" entry.
#include "plugin/chat_sources/zip_chat_entry.h"

#include "platform/files.h"

namespace lexovar {

namespace {

bool IsTextName(std::string_view name) { return MatchesMask(name.substr(name.rfind('/') + 1), "*.txt"); }

}  // namespace

bool IsWhatsAppChatEntryName(std::string_view name) {
  const std::string_view base = name.substr(name.rfind('/') + 1);
  return base == "_chat.txt" || (IsTextName(base) && (base.starts_with("WhatsApp Chat") || base.starts_with("Чат WhatsApp")));
}

TZipChatEntrySource::TZipChatEntrySource(const std::string& path) : FEntries(std::make_unique<TZipEntries>(path)) {
  Start(path);
}

TZipChatEntrySource::TZipChatEntrySource(TInMemory, std::string_view bytes)
    : FBytes(bytes), FEntries(std::make_unique<TZipEntries>(std::string(), FBytes)) {
  Start("the ZIP archive");
}

TZipChatEntrySource::~TZipChatEntrySource() = default;

void TZipChatEntrySource::Start(const std::string& archiveName) {
  if (FindChatEntry(IsWhatsAppChatEntryName)) return;
  if (!FindChatEntry(IsTextName)) throw EDamagedExport(archiveName + " holds no chat text (*.txt)");
}

// The archive is a stream that cannot go back: a second pass from the start takes the first text
// entry when no entry has a chat's name.
bool TZipChatEntrySource::FindChatEntry(bool (*wanted)(std::string_view name)) {
  FEntries->Restart();
  while (FEntries->Next()) {
    if (wanted(FEntries->Name())) {
      FEntryName = FEntries->Name();
      return true;
    }
  }
  return false;
}

size_t TZipChatEntrySource::Read(char* buffer, size_t size) { return FEntries->Read(buffer, size); }

uint64_t TZipChatEntrySource::Position() const { return FEntries->Position(); }

}  // namespace lexovar
