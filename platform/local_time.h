// The error log's time stamp: the user's short date, a blank and the long time (the time left
// out at exactly midnight), as the C library's locale gives them.
#pragma once

#include <ctime>
#include <string>

namespace lexovar {

std::string LocalDateTimeText(std::time_t when);
std::string LocalDateTimeText();

}  // namespace lexovar
