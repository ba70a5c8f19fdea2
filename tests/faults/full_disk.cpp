// A disk that is full for this process: no regular file may grow past `bytes`.
#include "tests/faults/full_disk.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace lexovar::test {

namespace {
void Check(int result, const char* what) {
  if (result != 0) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}
}  // namespace

TFullDisk::TFullDisk(size_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  Check(sigaction(SIGXFSZ, &ignore, &FOldAction), "sigaction");
  Check(getrlimit(RLIMIT_FSIZE, &FOldLimit), "getrlimit");
  // Only the soft limit is lowered, so that it can be raised again without privileges.
  rlimit full = FOldLimit;
  full.rlim_cur = bytes;
  Check(setrlimit(RLIMIT_FSIZE, &full), "setrlimit");
}

TFullDisk::~TFullDisk() {
  setrlimit(RLIMIT_FSIZE, &FOldLimit);
  sigaction(SIGXFSZ, &FOldAction, nullptr);
}

}  // namespace lexovar::test
