// Bytes read in pieces from a file, a ZIP entry or memory, so that an export of any size is read
// with a fixed buffer; and the lines of such a source, one at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lexovar {

// An export that is not the format, is cut short or cannot be read; the message says where.
class EDamagedExport : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IByteSource {
 public:
  virtual ~IByteSource() = default;
  // Up to `size` bytes into `buffer`; 0 at the end. Throws EDamagedExport when the source fails.
  virtual size_t Read(char* buffer, size_t size) = 0;
  // How far the source has come in the file on disk (compressed bytes for a ZIP entry).
  virtual uint64_t Position() const = 0;
};

class TFileByteSource final : public IByteSource {
 public:
  // Throws EDamagedExport when the file cannot be opened.
  explicit TFileByteSource(const std::string& path);
  size_t Read(char* buffer, size_t size) override;
  uint64_t Position() const override { return FPosition; }

 private:
  struct TCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, TCloser> FFile;
  std::string FPath;
  uint64_t FPosition = 0;
};

class TMemoryByteSource final : public IByteSource {
 public:
  explicit TMemoryByteSource(std::string_view bytes) : FBytes(bytes) {}
  size_t Read(char* buffer, size_t size) override;
  uint64_t Position() const override { return FPosition; }

 private:
  std::string_view FBytes;
  uint64_t FPosition = 0;
};

// The lines of a source, split at LF with a CR before it dropped. A line longer than
// MaxLineBytes comes in pieces of that size, so a file without line breaks cannot fill memory.
class TLineStream {
 public:
  static constexpr size_t MaxLineBytes = 1 << 24;

  explicit TLineStream(IByteSource& source) : FSource(source) {}
  // The next line, valid until the next call; false at the end.
  bool Next(std::string_view& line);

 private:
  bool Refill();

  IByteSource& FSource;
  std::string FBuffer;
  size_t FStart = 0;
  bool FEnded = false;
};

}  // namespace lexovar
