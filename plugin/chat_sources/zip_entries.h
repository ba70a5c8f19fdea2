// The entries of a ZIP archive read one after another through libarchive as a stream, without
// unpacking: names, then the bytes of the entry reached, as a byte source. Going back to an
// earlier entry opens the archive again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "plugin/chat_sources/byte_source.h"

struct archive;

namespace lexovar {

class TZipEntries final : public IByteSource {
 public:
  // A file, or (path empty) the bytes in memory, which must outlive this. Throws EDamagedExport
  // when it is no ZIP archive.
  TZipEntries(std::string path, std::string_view bytes = {});
  ~TZipEntries() override;

  // Back before the first entry.
  void Restart() { Open(); }
  // Moves to the next regular file; false at the end. Throws EDamagedExport for a damaged archive.
  bool Next();
  // Moves to the entry with this index among the regular files (0 the first), opening the
  // archive again unless it lies ahead; `passed`, when given, is called at each entry on the way.
  void MoveTo(uint64_t index, const std::function<void()>& passed = {});
  const std::string& Name() const { return FName; }
  uint64_t Index() const { return FIndex; }
  // The current entry's bytes.
  size_t Read(char* buffer, size_t size) override;
  uint64_t Position() const override;

 private:
  void Open();
  [[noreturn]] void Fail(const std::string& what) const;

  struct TArchiveCloser {
    void operator()(archive* handle) const;
  };
  std::unique_ptr<archive, TArchiveCloser> FArchive;
  std::string FPath;
  std::string_view FBytes;
  std::string FName;
  uint64_t FIndex = 0;  // of the current entry; past the last before the first Next
  bool FAtEntry = false;
};

// A name that could reach outside the archive's folder ("../x", "/etc/x", "a/../../x").
bool IsUnsafeEntryName(std::string_view name);

}  // namespace lexovar
