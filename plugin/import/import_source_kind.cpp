// Which import reads a dropped file or folder.
#include "plugin/import/import_source_kind.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "platform/files.h"
#include "plugin/import/import_run.h"

namespace lexovar {

namespace {

// Enough of a file to see its kind: a history file's magic, the first lines of a history.
constexpr size_t OpeningBytes = 4096;

// The marker line of a text history's block: 38 hyphens, in an 8-bit text or in UTF-16LE.
bool HasTextHistoryMarker(std::string_view bytes) {
  std::string wide;
  for (int i = 0; i < 38; ++i) wide += std::string_view("-\0", 2);
  return bytes.find(std::string(38, '-')) != std::string_view::npos || bytes.find(wide) != std::string_view::npos;
}

std::optional<uint8_t> SourceOfFile(const std::string& path) {
  const std::string bytes = FileOpening(path, OpeningBytes);
  if (bytes.starts_with("YSV")) return HistoryFilesSource;
  if (const TChatSourceFormat* format = RecognisedChatSource(path)) return format->Source;
  if (HasTextHistoryMarker(bytes)) return TextHistoriesSource;
  return std::nullopt;
}

// A chat export unpacked into folders (a Messenger thread, a Signal chat, channels of a server, a
// Telegram export's folder, an unzipped iPhone chat):
// the first of the files below that a format names and recognises, a few files looked at at most.
std::optional<uint8_t> ExportBelow(const std::string& folder) {
  namespace fs = std::filesystem;
  constexpr int MaxLooked = 2000;
  int looked = 0;
  std::error_code failure;
  for (fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied, failure), end;
       !failure && entry != end && looked < MaxLooked; entry.increment(failure), ++looked) {
    if (entry.depth() >= 5) entry.disable_recursion_pending();
    if (entry.depth() == 0 || !entry->is_regular_file(failure)) continue;
    const std::string name = entry->path().filename().string();
    for (const TChatSourceFormat& format : ChatSourceFormats()) {
      if (entry.depth() > format.Depth) continue;
      const bool named = std::any_of(format.MasksBelow.begin(), format.MasksBelow.end(),
                                     [&name](std::string_view mask) { return MatchesMask(name, mask); });
      if (!named) continue;
      const TChatSourceFormat* found = RecognisedChatSource(entry->path().string());
      if (found == &format) return format.Source;
    }
  }
  return std::nullopt;
}

// A folder is of the kind of the first of its files that has one: the export's result.json
// first, then the history files, then the chats and text histories, then exports in folders below.
std::optional<uint8_t> SourceOfFolder(std::string folder) {
  if (!folder.ends_with('/')) folder += '/';
  const std::string telegram = folder + "result.json";
  if (PathKindOf(telegram) == PathKind::RegularFile && SourceOfFile(telegram) == TelegramSource) return TelegramSource;
  for (const std::string_view mask : {"*.ysv", "*.zip", "*.txt", "*.json"}) {
    for (const std::string& name : ListFiles(folder, mask)) {
      if (const auto source = SourceOfFile(folder + name)) return source;
    }
  }
  return ExportBelow(folder);
}

}  // namespace

std::optional<uint8_t> ImportSourceOf(const std::string& path) {
  // A pipe or a device is never opened: reading it would wait or go on for ever.
  switch (PathKindOf(path)) {
    case PathKind::Folder: return SourceOfFolder(path);
    case PathKind::RegularFile: return SourceOfFile(path);
    default: return std::nullopt;
  }
}

std::optional<std::u16string_view> UnusablePathTextId(const std::string& path) {
  switch (PathKindOf(path)) {
    case PathKind::Missing: return u"MissingPathImp";
    case PathKind::Other: return u"NotFileImp";
    default: return std::nullopt;
  }
}

std::vector<std::pair<std::string, std::u16string_view>> NotesOnNothingFound(const std::string& path) {
  std::vector<std::pair<std::string, std::u16string_view>> notes;
  if (PathKindOf(path) == PathKind::RegularFile) {
    if (IsZipFile(path)) notes.emplace_back(std::string(), u"ZipUnpackImp");
    return notes;
  }
  const std::string folder = path.ends_with('/') ? path : path + '/';
  if (!ListFiles(folder, "channels.json").empty() && !ListFiles(folder, "users.json").empty())
    notes.emplace_back(std::string(), u"SlackFolderImp");
  const size_t hints = notes.size();
  namespace fs = std::filesystem;
  std::error_code failure;
  for (fs::directory_iterator entry(folder, failure), end; !failure && entry != end; entry.increment(failure)) {
    const std::string entryPath = entry->path().string();
    std::error_code ignored;
    if (PathKindOf(entryPath) == PathKind::Folder && entry->is_symlink(ignored)) {
      notes.emplace_back(entry->path().filename().string(), u"LinkSkippedImp");
    } else if (UnusablePathTextId(entryPath)) {
      notes.emplace_back(entry->path().filename().string(), u"SkippedImp");
    }
  }
  std::sort(notes.begin() + static_cast<std::ptrdiff_t>(hints), notes.end());
  return notes;
}

}  // namespace lexovar
