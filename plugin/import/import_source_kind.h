// Which import reads a file or folder that a person drops on a window, told from what it holds
// rather than from its name: a person renames exports, and every kind ends in .txt or .json.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lexovar {

// The import source (chat_source_formats.h) for `path`: a chat export of a format of the table
// (a file, or a folder holding such files or folders of them), a history file or a folder of
// them, a text history or a folder of them. Nothing when it is none of these or cannot be read.
std::optional<uint8_t> ImportSourceOf(const std::string& path);

// Why no import can start on `path`: the text id of a line naming it when it does not exist or is
// a pipe, a device or a socket (after links are followed); nothing for a file or folder.
std::optional<std::u16string_view> UnusablePathTextId(const std::string& path);

// Notes, as (the text to fill in, text id), below the line saying that nothing to import was found
// in `path`: hints (an unpacked Slack export, a ZIP of an export that is read unpacked) and each
// entry of the folder skipped for what it is (a pipe, a device, a dangling link, a link to a folder).
std::vector<std::pair<std::string, std::u16string_view>> NotesOnNothingFound(const std::string& path);

}  // namespace lexovar
