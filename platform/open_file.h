// An open file descriptor that reports every failure with the path it stands for, and the
// exclusive temporary files that atomic replacement writes beside their targets.
#pragma once

#include <string>
#include <string_view>

namespace lexovar {

[[noreturn]] void ThrowFileError(const char* what, const std::string& path, int error);

// Closed when it goes out of scope, unless Close has closed it and reported first.
class OpenFile {
 public:
  OpenFile(int descriptor, const std::string& path);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  int Descriptor() const { return FDescriptor; }
  // Every byte or an exception: a short write is retried, and a write that takes nothing means
  // the disk is full.
  void WriteAll(std::string_view bytes);
  void Sync();
  // Closing can report a write that failed late (a full disk on a network file system).
  void Close();

 private:
  int FDescriptor;
  const std::string& FPath;
};

// A temporary file beside `path` (in its folder), created exclusively under a name no other
// writer uses. The name is short and of fixed length, so it fits wherever `path` does, and ends
// in hex digits, so a file left by a crash never matches a mask such as "*.dat".
// `permissions` are those it is created with (before the umask), so that a secret is never
// readable by others for a moment. Returns the descriptor (negative with errno set on failure).
int CreateTemporaryBeside(const std::string& path, std::string& temporaryPath, unsigned permissions = 0666);
// Removes the temporaries in `folder` (not below it) that programs no longer running left behind
// when they were killed while writing. Only for a folder whose writers hold a lock that the
// caller holds, so that none is being written at the moment.
void RemoveTemporariesOfEndedPrograms(const std::string& folder);

}  // namespace lexovar
