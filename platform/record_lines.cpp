// The host's files are UTF-8 text, one record a line; empty lines and lines starting with "#" are
// comments.
#include "platform/record_lines.h"

#include <filesystem>
#include <fstream>

namespace lexovar {

std::optional<std::string_view> RecordOfLine(size_t number, std::string_view line) {
  constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
  // A byte-order mark is dropped only on the first line.
  if (number == 1 && line.starts_with(ByteOrderMark)) line.remove_prefix(ByteOrderMark.size());
  // One CR is dropped, so CR LF files read the same as LF files.
  if (line.ends_with('\r')) line.remove_suffix(1);
  // "#" counts only as the very first character: "  # x" is a record.
  if (line.empty() || line.front() == '#') return std::nullopt;
  return line;
}

void ForEachRecordLine(std::istream& in, const std::function<void(size_t, std::string_view)>& record) {
  std::string line;
  // Comment lines are counted too, so a reported number is the line's place in the file.
  for (size_t number = 1; std::getline(in, line); ++number) {
    if (const auto text = RecordOfLine(number, line)) record(number, *text);
  }
}

std::vector<std::string> ReadRecordFile(const std::string& path, const std::function<void(std::string_view)>& record) {
  // A missing file fails to open, getline reads nothing, and the result is empty with no copy
  // made.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> problems;
  ForEachRecordLine(in, [&](size_t number, std::string_view line) {
    try {
      record(line);
    } catch (const std::exception& error) {
      problems.push_back(path + ":" + std::to_string(number) + ": " + error.what() + " (skipped)");
    }
  });
  if (problems.empty()) return problems;
  std::error_code failure;
  // The error_code form reports a failed copy instead of throwing; an older copy of the damaged
  // file is overwritten.
  std::filesystem::copy_file(path, path + ".damaged", std::filesystem::copy_options::overwrite_existing, failure);
  problems.push_back(failure ? "could not keep a copy of the damaged file " + path + ": " + failure.message()
                             : "the damaged file is kept as " + path + ".damaged");
  return problems;
}

}  // namespace lexovar
