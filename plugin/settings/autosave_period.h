// The autosave timer's period from AutoSaveMinutes, limited to what a timer can hold.
#pragma once

#include <cstdint>

namespace lexovar {

// AutoSaveMinutes in milliseconds: at least one minute (a stored 0 or a negative value would make
// the timer fire without pause), at most 2147483647 ms (about 24.8 days).
int32_t AutoSavePeriodMilliseconds(int32_t minutes);

}  // namespace lexovar
