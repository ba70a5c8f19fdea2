// The host's files are UTF-8 text, one record a line; empty lines and lines starting with "#"
// are comments. A leading byte-order mark and CR LF line ends are accepted.
#pragma once

#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexovar {

// Calls `record` with the number (from 1) and text of every line that is not a comment.
void ForEachRecordLine(std::istream& in, const std::function<void(size_t, std::string_view)>& record);
// The record of line `number` (from 1) without its byte-order mark and CR; nothing for a comment.
std::optional<std::string_view> RecordOfLine(size_t number, std::string_view line);

// Reads a file that the host keeps in the profile (a missing file has no records). A record that
// `record` rejects by throwing is skipped and described in the result as "file:line: reason";
// the damaged file is then copied to path + ".damaged", so that saving the profile again loses
// nothing of it.
std::vector<std::string> ReadRecordFile(const std::string& path, const std::function<void(std::string_view)>& record);

}  // namespace lexovar
