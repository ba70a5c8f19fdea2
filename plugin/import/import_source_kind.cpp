// Which import reads a dropped file or folder.
#include "plugin/import/import_source_kind.h"

#include <fstream>
#include <string_view>

#include "platform/files.h"
#include "plugin/import/import_run.h"
#include "plugin/import/whatsapp_chat_reader.h"

namespace lexovar {

namespace {

// Enough of a file to see its kind: a JSON object's opening, a ZIP's signature, a history file's
// magic, the first lines of a chat or a history.
constexpr size_t OpeningBytes = 4096;
constexpr std::string_view ZipSignature("PK\x03\x04", 4);

std::string Opening(const std::string& path, size_t size = OpeningBytes) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes(size, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(file.gcount()));
  return bytes;
}

bool OpensJsonObject(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const size_t first = bytes.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && bytes[first] == '{';
}

bool HasWhatsAppLine(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    if (OpensWhatsAppMessage(bytes.substr(0, end))) return true;
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return false;
}

// The marker line of a text history's block: 38 hyphens, in an 8-bit text or in UTF-16LE.
bool HasTextHistoryMarker(std::string_view bytes) {
  std::string wide;
  for (int i = 0; i < 38; ++i) wide += std::string_view("-\0", 2);
  return bytes.find(std::string(38, '-')) != std::string_view::npos || bytes.find(wide) != std::string_view::npos;
}

std::optional<uint8_t> SourceOfFile(const std::string& path) {
  const std::string bytes = Opening(path);
  if (bytes.starts_with("YSV")) return HistoryFilesSource;
  if (bytes.starts_with(ZipSignature)) return WhatsAppSource;
  if (OpensJsonObject(bytes)) return TelegramSource;
  if (HasWhatsAppLine(bytes)) return WhatsAppSource;
  if (HasTextHistoryMarker(bytes)) return TextHistoriesSource;
  return std::nullopt;
}

// A folder is of the kind of the first of its files that has one: the export's result.json
// first, then the history files, then the chats and text histories.
std::optional<uint8_t> SourceOfFolder(std::string folder) {
  if (!folder.ends_with('/')) folder += '/';
  if (FileExists(folder + "result.json") && SourceOfFile(folder + "result.json") == TelegramSource) return TelegramSource;
  for (const std::string_view mask : {"*.ysv", "*.zip", "*.txt"}) {
    for (const std::string& name : ListFiles(folder, mask)) {
      if (const auto source = SourceOfFile(folder + name)) return source;
    }
  }
  return std::nullopt;
}

}  // namespace

bool IsZipFile(const std::string& path) { return Opening(path, ZipSignature.size()) == ZipSignature; }

std::optional<uint8_t> ImportSourceOf(const std::string& path) {
  if (DirectoryExists(path)) return SourceOfFolder(path);
  if (FileExists(path)) return SourceOfFile(path);
  return std::nullopt;
}

}  // namespace lexovar
