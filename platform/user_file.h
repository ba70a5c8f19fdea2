// Writing a file whose place the user named (an export, a report, a saved log or picture), so
// that what stands at that place is respected: a symbolic link is followed and its target
// replaced atomically beside it, keeping the target's mode (a private file stays private); a
// pipe or a character device (a terminal, /dev/null) is written directly, never replaced; "-" is
// standard output. A folder, a block device, a socket, a read-only file or a place that cannot be
// written is refused with a std::runtime_error naming the path and the reason.
#pragma once

#include <string>
#include <string_view>

namespace lexovar {

// The name that stands for standard output.
inline constexpr std::string_view StandardOutputName = "-";

void WriteUserFile(const std::string& path, std::string_view bytes);

}  // namespace lexovar
