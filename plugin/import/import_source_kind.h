// Which import reads a file or folder that a person drops on a window, told from what it holds
// rather than from its name: a person renames exports, and every kind ends in .txt or .json.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lexovar {

// The import source (chat_source_formats.h) for `path`: a chat export of a format of the table
// (a file, or a folder holding such files or folders of them), a history file or a folder of
// them, a text history or a folder of them. Nothing when it is none of these or cannot be read.
std::optional<uint8_t> ImportSourceOf(const std::string& path);

}  // namespace lexovar
