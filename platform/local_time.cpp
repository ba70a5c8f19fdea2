// The error log's time stamp.
#include "platform/local_time.h"

#include <cwchar>
#include <iterator>

#include "platform/utf.h"

namespace lexovar {

namespace {

// The wide form of strftime: its text does not depend on the bytes the locale encodes text in.
std::u16string Formatted(const wchar_t* format, const std::tm& parts) {
  wchar_t buffer[128];
  const size_t length = std::wcsftime(buffer, std::size(buffer), format, &parts);
  return WideToUtf16(std::wstring_view(buffer, length));
}

}  // namespace

std::u16string LocalDateTimeText(std::time_t when) {
  std::tm parts{};
  localtime_r(&when, &parts);
  std::u16string text = Formatted(L"%x", parts);
  if (parts.tm_hour == 0 && parts.tm_min == 0 && parts.tm_sec == 0) return text;
  return text + u" " + Formatted(L"%X", parts);
}

std::u16string LocalDateTimeText() { return LocalDateTimeText(std::time(nullptr)); }

std::string SortableLocalDateTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, length);
}

}  // namespace lexovar
