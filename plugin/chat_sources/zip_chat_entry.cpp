// The chat text inside a WhatsApp ZIP export, read through libarchive as a stream: "_chat.txt",
// "WhatsApp Chat with NAME.txt" (or its Russian form), else the first ".txt" entry.
#include "plugin/chat_sources/zip_chat_entry.h"

#include <archive.h>
#include <archive_entry.h>

#include "platform/files.h"

namespace lexovar {

namespace {

bool IsTextName(std::string_view name) { return MatchesMask(name.substr(name.rfind('/') + 1), "*.txt"); }

}  // namespace

bool IsWhatsAppChatEntryName(std::string_view name) {
  const std::string_view base = name.substr(name.rfind('/') + 1);
  return base == "_chat.txt" || (IsTextName(base) && (base.starts_with("WhatsApp Chat") || base.starts_with("Чат WhatsApp")));
}

void TZipChatEntrySource::TArchiveCloser::operator()(archive* handle) const { archive_read_free(handle); }

TZipChatEntrySource::TZipChatEntrySource(const std::string& path) { Start(path, {}); }

TZipChatEntrySource::TZipChatEntrySource(TInMemory, std::string_view bytes) : FBytes(bytes) { Start({}, FBytes); }

TZipChatEntrySource::~TZipChatEntrySource() = default;

void TZipChatEntrySource::Start(const std::string& path, std::string_view bytes) {
  const std::string archiveName = path.empty() ? std::string("the ZIP archive") : path;
  Open(path, bytes);
  if (FindChatEntry(archiveName, IsWhatsAppChatEntryName)) return;
  Open(path, bytes);
  if (!FindChatEntry(archiveName, IsTextName)) throw EDamagedExport(archiveName + " holds no chat text (*.txt)");
}

void TZipChatEntrySource::Open(const std::string& path, std::string_view bytes) {
  FArchive.reset(archive_read_new());
  if (!FArchive) throw EDamagedExport("cannot start the ZIP reader");
  archive_read_support_format_zip(FArchive.get());
  const int opened = path.empty() ? archive_read_open_memory(FArchive.get(), bytes.data(), bytes.size())
                                  : archive_read_open_filename(FArchive.get(), path.c_str(), 1 << 16);
  if (opened != ARCHIVE_OK) Fail("not a ZIP archive");
}

// The archive is a stream that cannot go back: a second pass from the start takes the first text
// entry when no entry has a chat's name.
bool TZipChatEntrySource::FindChatEntry(const std::string& archiveName, bool (*wanted)(std::string_view name)) {
  archive_entry* entry = nullptr;
  for (;;) {
    const int result = archive_read_next_header(FArchive.get(), &entry);
    if (result == ARCHIVE_EOF) return false;
    if (result < ARCHIVE_WARN) Fail("damaged ZIP archive " + archiveName);
    const char* name = archive_entry_pathname(entry);
    if (name != nullptr && archive_entry_filetype(entry) == AE_IFREG && wanted(name)) {
      FEntryName = name;
      return true;
    }
  }
}

size_t TZipChatEntrySource::Read(char* buffer, size_t size) {
  const la_ssize_t read = archive_read_data(FArchive.get(), buffer, size);
  if (read < 0) Fail("damaged ZIP entry " + FEntryName);
  return static_cast<size_t>(read);
}

uint64_t TZipChatEntrySource::Position() const {
  return static_cast<uint64_t>(std::max<la_int64_t>(0, archive_filter_bytes(FArchive.get(), -1)));
}

void TZipChatEntrySource::Fail(const std::string& what) const {
  const char* detail = archive_error_string(FArchive.get());
  throw EDamagedExport(what + (detail != nullptr ? std::string(": ") + detail : std::string()));
}

}  // namespace lexovar
