// The profile's import claim.
#include "plugin/store/import_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "plugin/common/error_log.h"
#include "plugin/store/store_files.h"

namespace lexovar {

namespace {

// The open claim file, or -1 when none is held; the flock lasts exactly as long as this descriptor
// stays open.
int ClaimDescriptor = -1;
std::string ClaimedFolder;
// True from a granted claim until ImportRunEnded or LetImportClaimGo; while it holds,
// LetImportClaimGoAfterSave keeps the claim.
bool RunCounting = false;

// Logs the failure and still grants the run, unclaimed, with no descriptor kept.
bool NoClaim(const std::string& what, int error) {
  ReportErrorQuietly(what + ": " + std::strerror(error));
  RunCounting = true;
  return true;
}

}  // namespace

bool ClaimProfileForImport(const std::string& pluginFolder) {
  // A claim on another profile is dropped first, so at most one profile is claimed.
  if (ClaimedFolder != pluginFolder) LetImportClaimGo();
  if (ClaimDescriptor < 0) {
    const std::string base = BaseFolder(pluginFolder);
    CreateDirectories(base);
    const std::string path = base + ".importing";
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    // Without a claim (a folder that cannot be written, a file system without locks) the run
    // goes on alone, as saves do without their lock.
    if (descriptor < 0) return NoClaim("Cannot open the import claim " + path, errno);
    int result = 0;
    // A signal interrupting flock is retried rather than taken as failure.
    do {
      result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      const int error = errno;
      ::close(descriptor);
      // Another program's lock is the only case that refuses the run.
      if (error == EWOULDBLOCK) return false;
      return NoClaim("Cannot lock " + path, error);
    }
    ClaimDescriptor = descriptor;
    ClaimedFolder = pluginFolder;
    // Reloading only when the lock is newly taken means another program's saves are read before
    // this run counts.
    ReloadStoresWrittenByOthers(pluginFolder);
  }
  RunCounting = true;
  return true;
}

void ImportRunEnded() { RunCounting = false; }

void LetImportClaimGoAfterSave() {
  if (!RunCounting) LetImportClaimGo();
}

void LetImportClaimGo() {
  // Closing the descriptor releases the flock.
  if (ClaimDescriptor >= 0) ::close(ClaimDescriptor);
  ClaimDescriptor = -1;
  ClaimedFolder.clear();
  RunCounting = false;
}

}  // namespace lexovar
