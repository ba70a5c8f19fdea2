// Which import reads a file or folder that a person drops on a window, told from what it holds
// rather than from its name: a person renames exports, and every kind ends in .txt or .json.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lexovar {

// The import source (import_run.h) for `path`: a Telegram export (result.json or its folder), a
// WhatsApp chat (.txt or .zip, or a folder of them), a history file or a folder of them, a text
// history or a folder of them. Nothing when it is none of these or cannot be read.
std::optional<uint8_t> ImportSourceOf(const std::string& path);
// True when the file opens with a ZIP archive's signature, whatever its name.
bool IsZipFile(const std::string& path);

}  // namespace lexovar
