// The reader of a Slack workspace export.
#include "plugin/chat_sources/slack_export_reader.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <vector>

#include "plugin/chat_sources/chat_text_markup.h"
#include "plugin/chat_sources/json_source_stream.h"
#include "plugin/chat_sources/zip_entries.h"

namespace lexovar {

namespace {

// More entries than any workspace's export holds: such an archive is not read on.
constexpr uint64_t MaxEntries = 2000000;
// More users and channels than a workspace has: such lists are not let fill memory.
constexpr size_t MaxListed = 1000000;
// A direct message has two members; more are let go.
constexpr size_t MaxMembers = 8;

constexpr std::string_view ListNames[] = {"users.json", "channels.json", "groups.json", "dms.json", "mpims.json"};

struct TSlackChannel {
  std::string Id;
  std::string Name;
  std::optional<bool> Conference;
  std::vector<std::string> MemberIds;  // of a direct message
};

struct TWorkspace {
  std::map<std::string, std::string, std::less<>> UserNames;   // by id
  std::map<std::string, TSlackChannel, std::less<>> Channels;  // by folder name
};

// One of the workspace's lists, read as a stream: of each item only its id and names.
class TListHandler : public TJsonRoleHandler<TListHandler> {
 public:
  TListHandler(TWorkspace& workspace, std::string_view listName) : FWorkspace(workspace), FListName(listName) {}
  bool Stopped() const { return false; }

 private:
  friend TJsonRoleHandler<TListHandler>;

  bool Enter(bool array) {
    if (FDepth == 0 && !array) throw EDamagedExport(std::string(FListName) + " is no JSON array");
    const bool members = FDepth == 2 && array && FKey == "members";
    if (!members && (FDepth > 1 || (FDepth == 1 && array))) return false;
    if (++FDepth == 2) FId.clear(), FName.clear(), FRealName.clear(), FMembers.clear();
    return true;
  }
  bool Leave() {
    if (--FDepth == 1 && !FId.empty()) Add();
    return true;
  }
  void Scalar(std::string_view text) {
    if (FDepth == 3 && FMembers.size() < MaxMembers) FMembers.emplace_back(text);
    if (FDepth != 2) return;
    if (FKey == "id") FId.assign(text);
    if (FKey == "name") FName.assign(text);
    if (FKey == "real_name") FRealName.assign(text);
  }
  void Add() {
    if (FWorkspace.UserNames.size() + FWorkspace.Channels.size() >= MaxListed) {
      throw EDamagedExport(std::string(FListName) + " lists more than a workspace holds");
    }
    if (FListName == "users.json") {
      FWorkspace.UserNames[FId] = FRealName.empty() ? FName : FRealName;
    } else if (FListName == "dms.json") {
      // Named for the other person by the senders; by the id while they wrote nothing.
      FWorkspace.Channels[FId] = {FId, "Slack " + FId, std::nullopt, std::move(FMembers)};
    } else if (!FName.empty()) {
      FWorkspace.Channels[FName] = {FId, "Slack #" + FName, true};
    }
  }

  TWorkspace& FWorkspace;
  std::string_view FListName;
  int FDepth = 0;
  std::string FId, FName, FRealName;
  std::vector<std::string> FMembers;
};

void AddList(TWorkspace& workspace, std::string_view listName, IByteSource& source) {
  TSourceStream stream(source);
  TListHandler handler(workspace, listName);
  ParseJsonSource<TListHandler, rapidjson::kParseNumbersAsStringsFlag>(stream, handler, &TListHandler::Stopped);
}

enum class TRole { Messages, Message };

class THandler : public TJsonRoleHandler<THandler> {
 public:
  THandler(IChatSourceSink& sink, const TWorkspace& workspace, IByteSource& source)
      : FSink(sink), FWorkspace(workspace), FSource(source) {}

  bool Stopped() const { return FStopped; }

 private:
  friend TJsonRoleHandler<THandler>;

  bool Enter(bool array) {
    const bool messages = FRoles.empty() && array;
    const bool message = !FRoles.empty() && FRoles.back() == TRole::Messages && !array;
    if (!messages && !message) return false;
    FRoles.push_back(messages ? TRole::Messages : TRole::Message);
    if (message) FType.clear(), FSubtype.clear(), FUser.clear(), FText.clear(), FTs.clear(), FBot = false;
    return true;
  }

  bool Leave() {
    const TRole role = FRoles.back();
    FRoles.pop_back();
    if (role != TRole::Message) return true;
    const auto name = FWorkspace.UserNames.find(FUser);
    TSourceMessage message;
    message.SenderId = FUser;
    message.SenderName = name == FWorkspace.UserNames.end() ? std::string_view(FUser) : std::string_view(name->second);
    if (FSink.CountsWords()) {
      double seconds = 0;
      std::from_chars(FTs.data(), FTs.data() + FTs.size(), seconds);
      message.Written = LocalStampOfUnixTime(static_cast<std::time_t>(seconds));
    }
    message.Identity = MessageIdentity({FTs, FUser});
    if (FSink.CountsWords()) {
      EraseChatMarkup(FText);
      UnescapeSlackText(FText);
    }
    message.Text = FText;
    // A reply shown in the channel too and a "/me" line are the sender's words; joins, bots, files
    // and the rest are the app's.
    message.Counts = FType == "message" && (FSubtype.empty() || FSubtype == "thread_broadcast" || FSubtype == "me_message") &&
                     !FBot && !FUser.empty();
    FSink.MessageRead(message);
    FStopped = !FSink.Progress(FSource.Position());
    return !FStopped;
  }

  // Slack writes &, < and > as entities in texts.
  static void UnescapeSlackText(std::string& text) {
    if (text.find('&') == std::string::npos) return;
    for (const auto& [entity, character] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}}) {
      for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
        text.replace(at, std::string_view(entity).size(), character);
      }
    }
  }

  void Scalar(std::string_view text) {
    if (FRoles.empty() || FRoles.back() != TRole::Message) return;
    if (FKey == "type") FType.assign(text);
    if (FKey == "subtype") FSubtype.assign(text);
    if (FKey == "user") FUser.assign(text);
    if (FKey == "text") FText.assign(text);
    if (FKey == "ts") FTs.assign(text);
    if (FKey == "bot_id") FBot = true;
  }

  IChatSourceSink& FSink;
  const TWorkspace& FWorkspace;
  IByteSource& FSource;
  std::vector<TRole> FRoles;
  std::string FType, FSubtype, FUser, FText, FTs;
  bool FBot = false;
  bool FStopped = false;
};

// A channel's daily file: "FOLDER/YYYY-MM-DD.json".
bool IsDayFile(std::string_view name) {
  const size_t slash = name.find('/');
  return slash != std::string_view::npos && slash > 0 && name.find('/', slash + 1) == std::string_view::npos &&
         name.ends_with(".json");
}

bool ReadEntries(TZipEntries& entries, IChatSourceSink& sink) {
  // The first walk: the workspace's lists, and where each day of each channel lies.
  TWorkspace workspace;
  std::vector<std::pair<std::string, uint64_t>> days;  // name, index
  bool any = false;
  while (entries.Next()) {
    const std::string& name = entries.Name();
    if (IsUnsafeEntryName(name)) throw EDamagedExport("an entry named \"" + name + "\" reaches outside the archive");
    if (entries.Index() >= MaxEntries) throw EDamagedExport("more entries than a Slack export holds");
    if (std::find(std::begin(ListNames), std::end(ListNames), name) != std::end(ListNames)) {
      AddList(workspace, name, entries);
      any = true;
    } else if (IsDayFile(name)) {
      days.emplace_back(name, entries.Index());
    }
  }
  if (!any) throw EDamagedExport("no users.json or channels.json: not a Slack workspace export");
  // Each channel's days in order of date, whatever the archive's order.
  std::sort(days.begin(), days.end());
  std::optional<TSourceChat> open;
  std::string openFolder;
  bool skipping = false;
  for (const auto& [name, index] : days) {
    const std::string folder = name.substr(0, name.find('/'));
    if (!open || openFolder != folder) {
      if (open) sink.ChatFinished(*open);
      const auto known = workspace.Channels.find(folder);
      const bool listed = known != workspace.Channels.end();
      // A channel is known by its id, which stays when it is renamed.
      open = TSourceChat{listed ? known->second.Id : folder, listed ? known->second.Name : "Slack #" + folder,
                         listed ? known->second.Conference : std::optional(true), {}};
      for (const std::string& member : listed ? known->second.MemberIds : std::vector<std::string>()) {
        const auto userName = workspace.UserNames.find(member);
        open->Members.emplace_back(member, userName == workspace.UserNames.end() ? member : userName->second);
      }
      openFolder = folder;
      sink.ChatStarted(*open);
      skipping = sink.SkipsMessagesOf(*open);
    }
    if (skipping) continue;
    entries.MoveTo(index);
    TSourceStream stream(entries);
    THandler handler(sink, workspace, entries);
    if (!ParseJsonSource<THandler, rapidjson::kParseNumbersAsStringsFlag>(stream, handler, &THandler::Stopped)) return false;
  }
  if (open) sink.ChatFinished(*open);
  return true;
}

}  // namespace

bool ReadSlackExport(const std::string& path, IChatSourceSink& sink) {
  TZipEntries entries(path);
  return ReadEntries(entries, sink);
}

bool ReadSlackExportBytes(std::string_view bytes, IChatSourceSink& sink) {
  TZipEntries entries({}, bytes);
  return ReadEntries(entries, sink);
}

bool IsSlackExport(const std::string& path) {
  try {
    TZipEntries entries(path);
    bool users = false, channels = false;
    for (int looked = 0; looked < 100000 && entries.Next() && !(users && channels); ++looked) {
      users |= entries.Name() == "users.json";
      channels |= entries.Name() == "channels.json";
    }
    return users && channels;
  } catch (const EDamagedExport&) {
    return false;
  }
}

}  // namespace lexovar
