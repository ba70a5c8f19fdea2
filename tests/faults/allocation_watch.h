// The largest single request made through operator new, for showing that a length field read
// from a damaged file never turns into an allocation of its size. The test binary replaces the
// global allocation functions; the plug-in that the host harness loads resolves them here too.
#pragma once

#include <cstddef>

namespace lexovar::test {

// Forgets the requests made so far.
void ResetLargestAllocation();
// The largest request since the last reset, in bytes.
size_t LargestAllocation();

}  // namespace lexovar::test
