// The chat text inside a WhatsApp ZIP export, read through libarchive as a stream: "_chat.txt",
// "WhatsApp Chat with NAME.txt" (or its Russian form), else the first ".txt" entry.
#pragma once

#include <memory>
#include <string>

#include "plugin/chat_sources/byte_source.h"

struct archive;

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
  void Start(const std::string& path, std::string_view bytes);
  void Open(const std::string& path, std::string_view bytes);
  // Moves to the first entry that `wanted` accepts; false when there is none.
  bool FindChatEntry(const std::string& archiveName, bool (*wanted)(std::string_view name));
  [[noreturn]] void Fail(const std::string& what) const;

  struct TArchiveCloser {
    void operator()(archive* handle) const;
  };
  std::unique_ptr<archive, TArchiveCloser> FArchive;
  std::string FEntryName;
  std::string FBytes;  // the archive read from memory, which libarchive reads in place
};

// True when the entry name is one a WhatsApp export gives its chat text.
bool IsWhatsAppChatEntryName(std::string_view name);

}  // namespace lexovar
