// What a fuzz target checks beyond "no crash": a broken property ends the run as a finding.
#pragma once

#include <cstdlib>

namespace lexovar::fuzz {

inline void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace lexovar::fuzz
