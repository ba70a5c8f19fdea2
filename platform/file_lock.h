// An exclusive lock on a file that several processes share (flock): held while the object lives.
// The kernel lets go when the process ends, however it ends, so a program killed while holding
// it never blocks the others; nothing has to be removed afterwards.
#pragma once

#include <string>

namespace lexovar {

class TFileLock {
 public:
  // Waits until no other process holds the lock of `path`, a file or a folder that exists. Throws
  // std::runtime_error when it cannot be opened or locked.
  explicit TFileLock(const std::string& path);
  ~TFileLock();
  TFileLock(TFileLock&& other) noexcept;
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

 private:
  int FDescriptor = -1;
};

}  // namespace lexovar
