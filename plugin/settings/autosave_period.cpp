// The autosave timer's period from AutoSaveMinutes, limited to what a timer can hold.
#include "plugin/settings/autosave_period.h"

#include <algorithm>
#include <limits>

namespace lexovar {

int32_t AutoSavePeriodMilliseconds(int32_t minutes) {
  constexpr int64_t MillisecondsPerMinute = 60000;
  int64_t milliseconds = std::max<int64_t>(minutes, 1) * MillisecondsPerMinute;
  return static_cast<int32_t>(std::min<int64_t>(milliseconds, std::numeric_limits<int32_t>::max()));
}

}  // namespace lexovar
