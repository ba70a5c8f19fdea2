// Saving the import log: UTF-16 little-endian text that begins with its byte-order mark.
#pragma once

#include <string>
#include <string_view>

namespace lexovar {

// Writes the text with the mark FF FE; lines of `text` are already separated by CR LF.
// Written as WriteUserFile writes a file the user named; throws std::runtime_error naming the
// file when it cannot be written.
void SaveUtf16LeText(const std::string& path, std::u16string_view text);

}  // namespace lexovar
