// An exclusive lock on a file that several processes share.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace lexovar {

TFileLock::TFileLock(const std::string& path) {
  do {
    // Read-only access is enough for flock; an open cut short by a signal is retried.
    FDescriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (FDescriptor < 0 && errno == EINTR);
  if (FDescriptor < 0) throw std::runtime_error("Cannot open the lock " + path + ": " + std::strerror(errno));
  int result = 0;
  do {
    // LOCK_EX blocks until every other holder lets go; a wait cut short by a signal is retried.
    result = ::flock(FDescriptor, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // errno is kept before close can overwrite it.
    const int error = errno;
    ::close(FDescriptor);
    throw std::runtime_error("Cannot lock " + path + ": " + std::strerror(error));
  }
}

// The moved-from object keeps -1, so its destructor closes nothing.
TFileLock::TFileLock(TFileLock&& other) noexcept : FDescriptor(std::exchange(other.FDescriptor, -1)) {}

TFileLock::~TFileLock() {
  // Closing the descriptor also releases the lock.
  if (FDescriptor >= 0) ::close(FDescriptor);
}

}  // namespace lexovar
