// Makes the temporary folders created during its life (TemporaryFolder, and so a host harness's
// profile) lie under `root`, by pointing TMPDIR there; the old value comes back on destruction.
#include "tests/faults/temporary_root.h"

#include <cstdlib>

namespace lexovar::test {

TTemporaryRoot::TTemporaryRoot(const std::string& root) {
  if (const char* old = std::getenv("TMPDIR")) FOldValue = old;
  setenv("TMPDIR", root.c_str(), 1);
}

TTemporaryRoot::~TTemporaryRoot() {
  if (FOldValue) setenv("TMPDIR", FOldValue->c_str(), 1);
  else unsetenv("TMPDIR");
}

}  // namespace lexovar::test
