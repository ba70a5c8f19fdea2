// The import run's part for chat exports that every format shares: which files it reads, who the
// user is and how they are remembered, and the log lines of chats and files.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/files.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/import/import_run.h"
#include "plugin/import/import_source_kind.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/protocols.h"

namespace lexovar {

namespace {

constexpr std::u16string_view ChatLineDots = u".......";

// The id in a chosen Telegram user written as the list of senders shows them: "Alex [user123]".
std::string_view ListedId(std::string_view chosen) {
  const size_t open = chosen.rfind(" [");
  if (!chosen.ends_with(']') || open == std::string_view::npos) return {};
  return chosen.substr(open + 2, chosen.size() - open - 3);
}

}  // namespace

// Whether a sender is the chosen user, given by name, by id, or as listed ("Name [id]").
bool IsChosenSender(std::string_view chosen, std::string_view name, std::string_view id) {
  // A format without ids of its senders knows them by their names alone ("Bob [work]" too).
  if (id == name) return name == chosen;
  const std::string_view listed = ListedId(chosen);
  if (!listed.empty()) return id == listed;
  return name == chosen || id == chosen;
}

namespace {

// Several names in one text: one a line ("\n" from the window and the command line, "\x1F" in the
// ledger, which keeps a value on one line).
std::vector<std::u16string> SplitNames(std::u16string_view names) {
  std::vector<std::u16string> split;
  while (!names.empty()) {
    const size_t end = std::min(names.find_first_of(u"\n\x1F"), names.size());
    std::u16string_view name = names.substr(0, end);
    names.remove_prefix(std::min(end + 1, names.size()));
    while (name.ends_with(u'\r')) name.remove_suffix(1);
    if (!name.empty() && std::find(split.begin(), split.end(), name) == split.end()) split.emplace_back(name);
  }
  return split;
}

}  // namespace

void SortMostFirst(TSenderCounts& senders) {
  std::stable_sort(senders.begin(), senders.end(), [](const auto& left, const auto& right) { return left.second > right.second; });
}

void TImportRun::ListExportFiles(const std::vector<std::string_view>& masks, const std::vector<std::string_view>& belowMasks,
                                 int depth) {
  if (FSingleFile) return;
  FFiles.clear();
  for (std::string_view mask : masks) {
    for (std::string& name : lexovar::ListFiles(FDirectory, mask)) FFiles.push_back(std::move(name));
  }
  // Exports unpacked into folders of their own ("ChatExport_2024-01-01/result.json",
  // "WhatsApp Chat - Family/_chat.txt"), a few levels down at most; links to folders are not
  // followed, so that a loop of links cannot hold the run.
  std::error_code failure;
  namespace fs = std::filesystem;
  for (fs::recursive_directory_iterator entry(FDirectory, fs::directory_options::skip_permission_denied, failure), end;
       !failure && entry != end; entry.increment(failure)) {
    if (entry.depth() >= depth) entry.disable_recursion_pending();
    if (entry.depth() == 0 || !entry->is_regular_file(failure)) continue;
    const std::string name = entry->path().filename().string();
    const bool wanted = std::any_of(belowMasks.begin(), belowMasks.end(), [&name](std::string_view mask) { return MatchesMask(name, mask); });
    if (wanted) FFiles.push_back(entry->path().lexically_relative(FDirectory).string());
  }
  // By name, so that the log reads the same on every system.
  std::sort(FFiles.begin(), FFiles.end());
}

// The user chosen is remembered for the export (its file or folder) and for its kind. An export
// read before gets the user chosen for it, even when another was chosen since for another one
// (a chat exported from a phone that names the user differently); a new export gets the last
// choice for its kind, as the same person most likely has the same name in it.
std::pair<std::string, std::string> TImportRun::RememberedUserKeys() const {
  const std::string kind = "me " + std::string(ChatSourceFormatOf(FSource)->Name);
  // A folder that holds one export is the same source as that export's file.
  const std::string source =
      FFiles.size() == 1 ? FDirectory + FFiles.front() : FDirectory.substr(0, FDirectory.size() - 1);
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(source, ignored).lexically_normal();
  return {kind + " " + (absolute.empty() ? source : absolute.string()), kind};
}

void TImportRun::StartChatRun() {
  FSendersToChoose.clear();
  FFilesRead = 0;
  FNothingRead = false;
  const auto [sourceKey, kindKey] = RememberedUserKeys();
  const TCountedLedger& ledger = CountedLedger();
  const std::optional<std::string_view> rememberedHere = ledger.Find(sourceKey);
  // The last choice for the kind may be someone else's name in this export: until it is seen among
  // the export's senders, nothing counts under it.
  FChosenUserUnsure = FChosenUsers.empty() && !rememberedHere;
  if (FChosenUsers.empty()) SetChosenUser(Utf8ToUtf16Replacing(rememberedHere.value_or(ledger.Find(kindKey).value_or(""))));
  FDoneBeforeFile = 0;
}

void TImportRun::SetChosenUser(std::u16string_view names) {
  FChosenUsers = SplitNames(names);
  FChosenUsersUtf8.clear();
  for (const std::u16string& name : FChosenUsers) FChosenUsersUtf8.push_back(Utf16ToUtf8(name));
}

void TImportRun::RememberChosenUser() {
  if (FChosenUsers.empty()) return;
  std::string names;
  for (const std::string& name : FChosenUsersUtf8) names += (names.empty() ? "" : "\x1F") + name;
  const auto [sourceKey, kindKey] = RememberedUserKeys();
  CountedLedger().Set(sourceKey, names);
  CountedLedger().Set(kindKey, names);
}

bool TImportRun::ImportExportFile(size_t index, const std::function<bool(const std::string& path)>& readFile) {
  const std::string path = FDirectory + FFiles[index];
  if (FCancelled) return false;
  FChatOpen = false;
  FFileIndex = index;
  FDoneInFile = 0;
  FFileMeasure = FFileMeasures[index];
  FView.ShowPath(Utf8ToUtf16Replacing(path));
  struct TRecordAtExit {
    TImportRun& Run;
    ~TRecordAtExit() { Run.RecordChatLedger(); }
  } recordAtExit{*this};
  const uint64_t ownBefore = FOwnMessagesRead;
  try {
    if (!LetMessagesRun(true) || !readFile(path)) return false;
    ++FFilesRead;
  } catch (const std::exception& failure) {
    if (FCancelled) return false;
    // A file damaged after it showed the user's messages was read in part, and what was read is
    // kept; one damaged before has nothing of theirs read.
    if (FOwnMessagesRead != ownBefore) ++FDamagedFiles;
    if (!FChatOpen) StartChatLine(FFiles[index]);
    FinishChatLine(u"CorruptImp");
    AddNoteLine(u"ImpFault", {Utf8ToUtf16Replacing(failure.what())});
    ReportErrorQuietly(path + ": " + failure.what());
  }
  FDoneBeforeFile += FFileMeasures[index];
  ShowDone(FDoneBeforeFile);
  return LetMessagesRun(true);
}

void TImportRun::FinishChatRun() {
  FNothingRead = FFilesRead == 0 && FDamagedFiles == 0;
  if (FNothingRead) {
    const bool none = FFiles.empty();
    // What the user chose: the one file, not the folder it lies in.
    AddNoteLine(none ? u"NoExportImp" : u"NothingReadImp", {Utf8ToUtf16Replacing(FChosenPath)});
    AddSkippedNotes();
  }
  Finish();
}

void TImportRun::AskForChosenUser(const TSenderCounts& senders) {
  std::map<std::u16string, uint64_t> merged;
  for (const auto& [name, count] : senders) merged[name] += count;
  FSendersToChoose.assign(merged.begin(), merged.end());
  SortMostFirst(FSendersToChoose);
  if (FSendersToChoose.empty()) FSendersToChoose.emplace_back(u"", 0);
  const std::u16string question = FOnTranslate(u"ChooseUser");
  FView.AddLogLine(question);
  FView.FinishLogLine(u"", question);
  for (const auto& [name, count] : FSendersToChoose) {
    const std::u16string line = u"    " + name + u" (" + IntToText(static_cast<int64_t>(count)) + u")";
    FView.AddLogLine(line);
    FView.FinishLogLine(u"", line);
  }
}

void TImportRun::StartChatLine(const std::string& name) {
  ResetLineTallies();
  FNotUtf8Messages = 0;
  FCutMessages = 0;
  FChatOpen = true;
  StartFileLine(name);
}

void TImportRun::FinishChatLine(const char16_t* stringId) {
  FChatOpen = false;
  FinishFileLine(stringId);
  AddNoteLine(u"MessagesImp", {IntToText(FNewMessages), IntToText(FCountedBefore)});
  if (FNotUtf8Messages > 0) AddNoteLine(u"NotUtf8Imp", {IntToText(FNotUtf8Messages)});
  if (FCutMessages > 0) AddNoteLine(u"CutImp", {IntToText(FCutMessages), IntToText(static_cast<int64_t>(MaxWhatsAppMessageUnits))});
}

void TImportRun::AddNoteLine(const char16_t* stringId, std::initializer_list<std::u16string_view> values) {
  const std::u16string line = u"    " + FormatText(FOnTranslate(stringId), values);
  FView.AddLogLine(line);
  FView.FinishLogLine(u"", line);
}

void TImportRun::CountChatText(std::string_view utf8Text, std::optional<TLocalStamp> written) {
  // One buffer for every message: its room stays from one to the next.
  FChatText.clear();
  if (!AppendUtf8ToUtf16(utf8Text, FChatText)) ++FNotUtf8Messages;
  CountImportedText(FChatText, FChatKey, FChatProtocol, written);
}

bool TImportRun::Progress(uint64_t position) {
  ShowDoneInFile(position);
  return LetMessagesRun(false);
}

}  // namespace lexovar
