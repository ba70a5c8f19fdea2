// The chat text inside a WhatsApp ZIP export, read through libarchive as a stream: "_chat.txt",
// "WhatsApp Chat with NAME.txt" (or its Russian form), else the first ".txt" entry.
#pragma once

#include <memory>
#include <string>

#include "plugin/chat_sources/byte_source.h"
#include "plugin/chat_sources/zip_entries.h"

namespace lexovar {

class TZipChatEntrySource final : public IByteSource {
 public:
  // Opens the archive and finds the chat entry. Throws EDamagedExport when the file is no ZIP or
  // holds no text entry.
  explicit TZipChatEntrySource(const std::string& path);
  // The same over a copy of bytes in memory (the fuzz target reads the ZIP path this way).
  struct TInMemory {};
  TZipChatEntrySource(TInMemory, std::string_view bytes);
  ~TZipChatEntrySource() override;

  size_t Read(char* buffer, size_t size) override;
  uint64_t Position() const override;
  // The chat entry's name inside the archive.
  const std::string& EntryName() const { return FEntryName; }

 private:
  void Start(const std::string& archiveName);
  // Moves to the first entry that `wanted` accepts, from the archive's start; false when none does.
  bool FindChatEntry(bool (*wanted)(std::string_view name));

  std::string FBytes;  // the archive read from memory, which libarchive reads in place
  std::unique_ptr<TZipEntries> FEntries;
  std::string FEntryName;
};

// True when the entry name is one a WhatsApp export gives its chat text.
bool IsWhatsAppChatEntryName(std::string_view name);

}  // namespace lexovar
