// Saving the import log: UTF-16 little-endian text that begins with its byte-order mark.
#include "plugin/import/log_text_file.h"

#include "platform/user_file.h"

namespace lexovar {

void SaveUtf16LeText(const std::string& path, std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + 2 * text.size());
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  WriteUserFile(path, bytes);
}

}  // namespace lexovar
