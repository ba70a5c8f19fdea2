// Makes the temporary folders created during its life (TemporaryFolder, and so a host harness's
// profile) lie under `root`, by pointing TMPDIR there; the old value comes back on destruction.
#pragma once

#include <optional>
#include <string>

namespace lexovar::test {

class TTemporaryRoot {
 public:
  explicit TTemporaryRoot(const std::string& root);
  ~TTemporaryRoot();
  TTemporaryRoot(const TTemporaryRoot&) = delete;
  TTemporaryRoot& operator=(const TTemporaryRoot&) = delete;

 private:
  std::optional<std::string> FOldValue;
};

}  // namespace lexovar::test
