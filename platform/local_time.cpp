#include "platform/local_time.h"

namespace lexovar {

namespace {

std::string Formatted(const char* format, const std::tm& parts) {
  char buffer[128];
  const size_t length = std::strftime(buffer, sizeof buffer, format, &parts);
  return std::string(buffer, length);
}

}  // namespace

std::string LocalDateTimeText(std::time_t when) {
  std::tm parts{};
  localtime_r(&when, &parts);
  std::string text = Formatted("%x", parts);
  if (parts.tm_hour == 0 && parts.tm_min == 0 && parts.tm_sec == 0) return text;
  return text + " " + Formatted("%X", parts);
}

std::string LocalDateTimeText() { return LocalDateTimeText(std::time(nullptr)); }

}  // namespace lexovar
