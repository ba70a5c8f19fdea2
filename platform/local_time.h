// The error log's time stamp: the user's short date, a blank and the long time (the time left
// out at exactly midnight), as the C library's locale gives them, as text whatever bytes the
// locale writes them in.
#pragma once

#include <ctime>
#include <string>

namespace lexovar {

std::u16string LocalDateTimeText(std::time_t when);
std::u16string LocalDateTimeText();
// "YYYY-MM-DD hh:mm:ss" in local time, whatever the locale: for files and answers that programs read.
std::string SortableLocalDateTime(std::time_t when);

}  // namespace lexovar
