// Bytes read in pieces from a file, a ZIP entry or memory, so that an export of any size is read
// with a fixed buffer; and the lines of such a source, one at a time.
#include "plugin/chat_sources/byte_source.h"

#include <algorithm>
#include <cstring>

namespace lexovar {

namespace {

constexpr size_t ChunkBytes = 1 << 18;

}  // namespace

TFileByteSource::TFileByteSource(const std::string& path) : FFile(std::fopen(path.c_str(), "rb")), FPath(path) {
  if (!FFile) throw EDamagedExport("cannot open " + path + ": " + std::strerror(errno));
}

size_t TFileByteSource::Read(char* buffer, size_t size) {
  const size_t read = std::fread(buffer, 1, size, FFile.get());
  if (read == 0 && std::ferror(FFile.get())) throw EDamagedExport("cannot read " + FPath + ": " + std::strerror(errno));
  FPosition += read;
  return read;
}

size_t TMemoryByteSource::Read(char* buffer, size_t size) {
  const size_t read = std::min<uint64_t>(size, FBytes.size() - FPosition);
  std::memcpy(buffer, FBytes.data() + FPosition, read);
  FPosition += read;
  return read;
}

bool TLineStream::Refill() {
  if (FEnded) return false;
  FBuffer.erase(0, FStart);
  FStart = 0;
  const size_t kept = FBuffer.size();
  FBuffer.resize(kept + ChunkBytes);
  const size_t read = FSource.Read(FBuffer.data() + kept, ChunkBytes);
  FBuffer.resize(kept + read);
  FEnded = read == 0;
  return !FEnded;
}

bool TLineStream::Next(std::string_view& line) {
  for (;;) {
    const std::string_view rest = std::string_view(FBuffer).substr(FStart);
    const size_t end = rest.find('\n');
    const bool whole = end != std::string_view::npos;
    if (whole || rest.size() >= MaxLineBytes || (FEnded && !rest.empty())) {
      const size_t length = whole ? end : std::min(rest.size(), MaxLineBytes);
      line = rest.substr(0, length);
      FStart += length + (whole ? 1 : 0);
      if (whole && line.ends_with('\r')) line.remove_suffix(1);
      return true;
    }
    if (!Refill() && rest.empty()) return false;
  }
}

}  // namespace lexovar
