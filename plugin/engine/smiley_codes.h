// The host's smiley codes: "_define.ini" of the smiley set two levels above the plug-in folder.
// Every comma-separated piece of every line is a code; the file's other structure means nothing
// here, and codes are neither trimmed nor deduplicated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/engine/path_change_watch.h"

namespace lexovar {

// FFolder + "../../Smilies/QIP Infium smilies/", with the plug-in folder passed through the 8-bit
// code page as the host's file functions take it: a folder name that the code page cannot hold
// leads nowhere. Empty while the plug-in folder is not known or its name is not UTF-8: then
// there are no codes.
std::string SmileyFolder(const std::string& pluginFolder);
// The codes of a definition file's bytes (code-page text), in file and line order.
std::vector<std::u16string> ParseSmileyCodes(std::string_view fileBytes);
// Empty when the smiley folder does not exist; throws std::runtime_error naming the file when the
// folder exists and its definition file cannot be read.
std::vector<std::u16string> ReadSmileyCodes(const std::string& pluginFolder);

// ReadSmileyCodes for every cleaned text at the cost of one look at a change watch on the file's
// path (one file-status call where no watch is possible): the file is read again only when its
// identity, size or times change, so a changed set applies to the next text.
// A folder whose file cannot be read gives no codes and one error-log line each time it becomes
// unreadable, not one per message.
class TSmileyCodeCache {
 public:
  explicit TSmileyCodeCache(const std::string& pluginFolder);

  // Looks at the file; true when the codes differ from those of the last call.
  bool Refresh();
  const std::vector<std::u16string>& Codes() const { return FCodes; }

 private:
  enum class TState { Unknown, NoFolder, Loaded, Unreadable };
  struct TFileStamp {
    uint64_t Device = 0, Inode = 0, Size = 0;
    int64_t ModifiedNanoseconds = 0, ChangedNanoseconds = 0;
    bool operator==(const TFileStamp&) const = default;
  };

  bool Enter(TState state, const TFileStamp& stamp, std::vector<std::u16string> codes);
  bool EnterUnreadable(const TFileStamp& stamp, const std::string& reason);

  std::string FFolder;
  std::string FFilePath;
  TPathChangeWatch FWatch;
  TState FState = TState::Unknown;
  TFileStamp FStamp;
  std::vector<std::u16string> FCodes;
};

}  // namespace lexovar
