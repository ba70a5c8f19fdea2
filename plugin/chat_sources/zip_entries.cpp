// The entries of a ZIP archive read through libarchive as a stream.
#include "plugin/chat_sources/zip_entries.h"

#include <archive.h>
#include <archive_entry.h>

namespace lexovar {

// Lets the archive handle be owned by a smart pointer: freeing it also closes the reader.
void TZipEntries::TArchiveCloser::operator()(archive* handle) const { archive_read_free(handle); }

TZipEntries::TZipEntries(std::string path, std::string_view bytes) : FPath(std::move(path)), FBytes(bytes) { Open(); }

TZipEntries::~TZipEntries() = default;

// Builds a new reader over the start of the archive, because a libarchive stream cannot go back;
// the entry state is reset so that the next Next() gives entry 0.
void TZipEntries::Open() {
  FArchive.reset(archive_read_new());
  if (!FArchive) throw EDamagedExport("cannot start the ZIP reader");
  archive_read_support_format_zip(FArchive.get());
  // An empty path means the archive is read from the bytes in memory; a file is read in
  // 65,536-byte blocks.
  const int opened = FPath.empty() ? archive_read_open_memory(FArchive.get(), FBytes.data(), FBytes.size())
                                   : archive_read_open_filename(FArchive.get(), FPath.c_str(), 1 << 16);
  if (opened != ARCHIVE_OK) Fail("not a ZIP archive");
  FAtEntry = false;
  FIndex = 0;
}

bool TZipEntries::Next() {
  archive_entry* entry = nullptr;
  for (;;) {
    const int result = archive_read_next_header(FArchive.get(), &entry);
    if (result == ARCHIVE_EOF) return FAtEntry = false;
    // Warnings are accepted; only a failed or fatal header throws.
    if (result < ARCHIVE_WARN) Fail("damaged ZIP archive");
    // Directories and links are skipped, so indices count regular files only.
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    const char* name = archive_entry_pathname(entry);
    FName = name != nullptr ? name : "";
    // The first entry after Open() stays at index 0; each later one adds 1.
    if (FAtEntry) ++FIndex;
    FAtEntry = true;
    return true;
  }
}

void TZipEntries::MoveTo(uint64_t index, const std::function<void()>& passed) {
  // The current entry may have been read already: it too is reached again from the start.
  if (!FAtEntry || index <= FIndex) Open();
  while (!FAtEntry || FIndex < index) {
    if (!Next()) throw EDamagedExport("the ZIP archive lost entry " + std::to_string(index) + " while it was read");
    if (FIndex < index && passed) passed();
  }
}

size_t TZipEntries::Read(char* buffer, size_t size) {
  const la_ssize_t read = archive_read_data(FArchive.get(), buffer, size);
  if (read < 0) Fail("damaged ZIP entry " + FName);
  return static_cast<size_t>(read);
}

uint64_t TZipEntries::Position() const {
  // Bytes taken from the raw input so far, never below zero.
  return static_cast<uint64_t>(std::max<la_int64_t>(0, archive_filter_bytes(FArchive.get(), -1)));
}

void TZipEntries::Fail(const std::string& what) const {
  const char* detail = archive_error_string(FArchive.get());
  throw EDamagedExport(what + (detail != nullptr ? std::string(": ") + detail : std::string()));
}

bool IsUnsafeEntryName(std::string_view name) {
  if (name.starts_with('/') || name.find('\\') != std::string_view::npos) return true;
  while (!name.empty()) {
    const size_t end = std::min(name.find('/'), name.size());
    // Any ".." part is refused: "a/../b" is unsafe, "a/..b" is not.
    if (name.substr(0, end) == "..") return true;
    name.remove_prefix(std::min(end + 1, name.size()));
  }
  return false;
}

}  // namespace lexovar
