// The reader of a Slack workspace export.
#include "plugin/chat_sources/slack_export_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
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
    TSourceMessage message;
    message.SenderId = FUser;
    message.SenderName = SenderName();
    // A reply shown in the channel too and a "/me" line are the sender's words; joins, bots, files
    // and the rest are the app's.
    message.Counts = FType == "message" && (FSubtype.empty() || FSubtype == "thread_broadcast" || FSubtype == "me_message") &&
                     !FBot && !FUser.empty();
    if (FSink.NeedsWholeMessagesOf(message.SenderId, message.SenderName)) {
      if (FSink.CountsWords()) {
        double seconds = 0;
        std::from_chars(FTs.data(), FTs.data() + FTs.size(), seconds);
        message.Written = LocalStampOfUnixTime(static_cast<std::time_t>(seconds));
        EraseChatMarkup(FText);
        UnescapeSlackText(FText);
      }
      message.Identity = MessageIdentity({FTs, FUser});
      message.Text = FText;
    }
    FSink.MessageRead(message);
    FStopped = !FSink.Progress(FSource.Position());
    return !FStopped;
  }

  // Runs of one sender are the rule: the last one's name serves until another writes.
  std::string_view SenderName() {
    if (FUser != FNamedUser) {
      const auto name = FWorkspace.UserNames.find(FUser);
      FNamedUser = FUser;
      FUserName = name == FWorkspace.UserNames.end() ? std::string_view() : std::string_view(name->second);
    }
    return FUserName.data() == nullptr ? std::string_view(FUser) : FUserName;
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
  std::string FNamedUser;      // whose name FUserName is
  std::string_view FUserName;  // in the workspace's list; no data when the list lacks them
  bool FBot = false;
  bool FStopped = false;
};

std::string_view FolderOf(std::string_view dayName) { return dayName.substr(0, dayName.find('/')); }

// A channel's daily file: "FOLDER/YYYY-MM-DD.json".
bool IsDayFile(std::string_view name) {
  const size_t slash = name.find('/');
  return slash != std::string_view::npos && slash > 0 && name.find('/', slash + 1) == std::string_view::npos &&
         name.ends_with(".json");
}

struct TDay {
  std::string Name;       // "FOLDER/YYYY-MM-DD.json"
  uint64_t Index;         // in the archive
  uint64_t ChannelFirst;  // the archive's index of the channel's first day
};

// The days of the channel being read that the archive holds before their turn, kept in a
// temporary file as the archive passes them, so that reading the channel in order of date never
// goes back in the archive, which means reading it again from its start: a day at a time, a
// workspace whose archive lists its days newest first took hours. Without a temporary file the
// archive is read again for such a day, as it is for one whose copy failed.
class TDaySpool {
 public:
  struct TSpan {
    uint64_t Offset;
    uint64_t Length;
  };

  // The days that the channel's reading will ask for (indices in the archive).
  void StartChannel(std::vector<uint64_t> wanted) {
    std::sort(wanted.begin(), wanted.end());
    FWanted = std::move(wanted);
    FKept.clear();
    FEnd = 0;
  }
  // Keeps the archive's current entry when the channel still wants it.
  void Passed(TZipEntries& entries) {
    if (!std::binary_search(FWanted.begin(), FWanted.end(), entries.Index()) || !Open()) return;
    if (std::fseek(FFile.get(), static_cast<long>(FEnd), SEEK_SET) != 0) return;
    uint64_t length = 0;
    try {
      std::array<char, 1 << 16> buffer;
      for (size_t read; (read = entries.Read(buffer.data(), buffer.size())) > 0; length += read) {
        if (std::fwrite(buffer.data(), 1, read, FFile.get()) != read) return;
      }
    } catch (const EDamagedExport&) {
      return;  // the damage is met, and told, in the day's turn
    }
    FKept[entries.Index()] = {FEnd, length};
    FEnd += length;
  }
  std::optional<TSpan> Kept(uint64_t index) const {
    const auto kept = FKept.find(index);
    return kept == FKept.end() ? std::nullopt : std::optional(kept->second);
  }
  std::FILE* File() const { return FFile.get(); }

 private:
  bool Open() {
    if (!FFile && !FFailed) FFile.reset(std::tmpfile());
    FFailed = !FFile;
    return !FFailed;
  }

  struct TCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, TCloser> FFile;
  bool FFailed = false;
  std::vector<uint64_t> FWanted;
  std::map<uint64_t, TSpan> FKept;
  uint64_t FEnd = 0;
};

// A day kept in the spool; its position is the archive's.
class TSpooledDay final : public IByteSource {
 public:
  TSpooledDay(std::FILE* file, TDaySpool::TSpan span, const IByteSource& archive)
      : FFile(file), FOffset(span.Offset), FLeft(span.Length), FArchive(archive) {}
  size_t Read(char* buffer, size_t size) override {
    if (FLeft == 0) return 0;
    const size_t read = std::fseek(FFile, static_cast<long>(FOffset), SEEK_SET) == 0
                            ? std::fread(buffer, 1, static_cast<size_t>(std::min<uint64_t>(size, FLeft)), FFile)
                            : 0;
    if (read == 0) throw EDamagedExport("cannot read back a day kept in a temporary file");
    FOffset += read;
    FLeft -= read;
    return read;
  }
  uint64_t Position() const override { return FArchive.Position(); }

 private:
  std::FILE* FFile;
  uint64_t FOffset;
  uint64_t FLeft;
  const IByteSource& FArchive;
};

bool ReadDay(IByteSource& source, IChatSourceSink& sink, const TWorkspace& workspace) {
  TSourceStream stream(source);
  THandler handler(sink, workspace, source);
  return ParseJsonSource<THandler, rapidjson::kParseNumbersAsStringsFlag>(stream, handler, &THandler::Stopped);
}

TSourceChat ChannelChat(const TWorkspace& workspace, const std::string& folder) {
  const auto known = workspace.Channels.find(folder);
  const bool listed = known != workspace.Channels.end();
  // A channel is known by its id, which stays when it is renamed.
  TSourceChat chat{listed ? known->second.Id : folder, listed ? known->second.Name : "Slack #" + folder,
                   listed ? known->second.Conference : std::optional(true), {}};
  for (const std::string& member : listed ? known->second.MemberIds : std::vector<std::string>()) {
    const auto userName = workspace.UserNames.find(member);
    chat.Members.emplace_back(member, userName == workspace.UserNames.end() ? member : userName->second);
  }
  return chat;
}

bool ReadEntries(TZipEntries& entries, IChatSourceSink& sink) {
  // The first walk: the workspace's lists, and where each day of each channel lies.
  TWorkspace workspace;
  std::vector<TDay> days;
  std::map<std::string, uint64_t, std::less<>> channelFirst;
  bool any = false;
  while (entries.Next()) {
    const std::string& name = entries.Name();
    if (IsUnsafeEntryName(name)) throw EDamagedExport("an entry named \"" + name + "\" reaches outside the archive");
    if (entries.Index() >= MaxEntries) throw EDamagedExport("more entries than a Slack export holds");
    if (std::find(std::begin(ListNames), std::end(ListNames), name) != std::end(ListNames)) {
      AddList(workspace, name, entries);
      any = true;
    } else if (IsDayFile(name)) {
      const uint64_t first = channelFirst.try_emplace(std::string(FolderOf(name)), entries.Index()).first->second;
      days.push_back({name, entries.Index(), first});
    }
  }
  if (!any) throw EDamagedExport("no users.json or channels.json: not a Slack workspace export");
  // Each channel's days in order of date, whatever the archive's order; the channels in the
  // order the archive first holds them, so that an archive written a channel at a time is read
  // from start to end once.
  std::sort(days.begin(), days.end(), [](const TDay& left, const TDay& right) {
    return std::tie(left.ChannelFirst, left.Name) < std::tie(right.ChannelFirst, right.Name);
  });
  TDaySpool spool;
  for (size_t first = 0, end = 0; first < days.size(); first = end) {
    std::vector<uint64_t> wanted;
    const std::string_view folder = FolderOf(days[first].Name);
    for (end = first; end < days.size() && FolderOf(days[end].Name) == folder; ++end) wanted.push_back(days[end].Index);
    const TSourceChat chat = ChannelChat(workspace, std::string(folder));
    sink.ChatStarted(chat);
    if (!sink.SkipsMessagesOf(chat)) {
      spool.StartChannel(std::move(wanted));
      for (size_t day = first; day < end; ++day) {
        if (const std::optional<TDaySpool::TSpan> kept = spool.Kept(days[day].Index)) {
          TSpooledDay source(spool.File(), *kept, entries);
          if (!ReadDay(source, sink, workspace)) return false;
          continue;
        }
        entries.MoveTo(days[day].Index, [&] { spool.Passed(entries); });
        if (!ReadDay(entries, sink, workspace)) return false;
      }
    }
    sink.ChatFinished(chat);
  }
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
