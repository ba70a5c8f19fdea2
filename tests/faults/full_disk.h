// A disk that is full for this process: no regular file may grow past `bytes`. Writes beyond it
// fail with EFBIG as a full disk fails them with ENOSPC (RLIMIT_FSIZE, which binds root too, with
// SIGXFSZ ignored so that the write reports the failure instead of ending the process).
// The limit and the signal's handling are restored on destruction.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace lexovar::test {

class TFullDisk {
 public:
  explicit TFullDisk(size_t bytes);
  ~TFullDisk();
  TFullDisk(const TFullDisk&) = delete;
  TFullDisk& operator=(const TFullDisk&) = delete;

 private:
  rlimit FOldLimit{};
  struct sigaction FOldAction {};
};

}  // namespace lexovar::test
