// The host's smiley codes: "_define.ini" of the smiley set two levels above the plug-in folder.
#include "plugin/engine/smiley_codes.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "platform/ansi_codepage.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"

namespace lexovar {

namespace {
constexpr std::string_view SmileyFolderFromPlugin = "../../Smilies/QIP Infium smilies/";
constexpr std::string_view DefinitionFileName = "_define.ini";
}  // namespace

std::string SmileyFolder(const std::string& pluginFolder) {
  // Before the host has named the plug-in's folder, or with a name that is no text, there is
  // nothing to go two levels above: the working directory is no stand-in for it.
  const std::optional<std::u16string> name = Utf8ToUtf16(pluginFolder);
  if (!name || name->empty()) return {};
  std::string folder = Utf16ToUtf8(ThroughAnsi(*name));
  folder += SmileyFolderFromPlugin;
  // The host resolves "folder/.." by the names alone, as its own platform does.
  return std::filesystem::path(folder).lexically_normal().string();
}

std::vector<std::u16string> ParseSmileyCodes(std::string_view fileBytes) {
  std::vector<std::u16string> codes;
  for (const std::u16string& line : SplitLines(FromAnsi(fileBytes))) {
    size_t begin = 0;
    for (size_t comma = line.find(u','); comma != std::u16string::npos; comma = line.find(u',', begin)) {
      codes.emplace_back(line, begin, comma - begin);
      begin = comma + 1;
    }
    codes.emplace_back(line, begin);
  }
  return codes;
}

std::vector<std::u16string> ReadSmileyCodes(const std::string& pluginFolder) {
  std::string folder = SmileyFolder(pluginFolder);
  if (folder.empty() || !DirectoryExists(folder)) return {};
  return ParseSmileyCodes(ReadWholeFile(folder + std::string(DefinitionFileName)));
}

TSmileyCodeCache::TSmileyCodeCache(const std::string& pluginFolder)
    : FFolder(SmileyFolder(pluginFolder)),
      FFilePath(FFolder.empty() ? "" : FFolder + std::string(DefinitionFileName)),
      FWatch(FFilePath) {}

bool TSmileyCodeCache::Refresh() {
  if (FFolder.empty()) return Enter(TState::NoFolder, {}, {});
  if (FState != TState::Unknown && !FWatch.MayHaveChanged()) return false;
  // A change that the watch saw is read whatever the stamp says: a rewrite within one clock tick
  // keeps both size and times.
  const bool watchSawChange = FState != TState::Unknown && FWatch.Watching();
  FWatch.Arm();
  struct stat info {};
  if (stat(FFilePath.c_str(), &info) != 0) {
    if (!DirectoryExists(FFolder)) return Enter(TState::NoFolder, {}, {});
    return EnterUnreadable({}, "The smiley file \"" + FFilePath + "\" cannot be opened");
  }
  TFileStamp stamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                   static_cast<uint64_t>(info.st_size),
                   int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec,
                   int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec};
  if (!watchSawChange && (FState == TState::Loaded || FState == TState::Unreadable) && stamp == FStamp) return false;
  try {
    return Enter(TState::Loaded, stamp, ParseSmileyCodes(ReadWholeFile(FFilePath)));
  } catch (const std::exception& error) {
    return EnterUnreadable(stamp, error.what());
  }
}

bool TSmileyCodeCache::Enter(TState state, const TFileStamp& stamp, std::vector<std::u16string> codes) {
  bool changed = codes != FCodes || FState == TState::Unknown;
  FState = state;
  FStamp = stamp;
  FCodes = std::move(codes);
  return changed;
}

bool TSmileyCodeCache::EnterUnreadable(const TFileStamp& stamp, const std::string& reason) {
  // The host may hold the file while it rewrites it: the messages go on being counted without
  // smiley codes, and the log says why once.
  if (FState != TState::Unreadable) ReportErrorQuietly(reason);
  return Enter(TState::Unreadable, stamp, {});
}

}  // namespace lexovar
