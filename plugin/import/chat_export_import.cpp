// The import run's part for chat exports: which files it reads, who the user is, a log line per
// chat; and WhatsApp's counting: whose messages count and which account each chat fills.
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
#include "plugin/chat_sources/zip_chat_entry.h"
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
  const std::string_view listed = ListedId(chosen);
  if (!listed.empty()) return id == listed;
  return name == chosen || id == chosen;
}

namespace {

// The pass that finds again, in a chat read before, the messages each chosen name had counted.
class TCountedMessagesLocator final : public IWhatsAppChatSink {
 public:
  TCountedMessagesLocator(const std::vector<std::u16string>& names, std::vector<TOwnCounted>& counted,
                          std::function<bool()> keepGoing)
      : FNames(names), FCounted(counted), FKeepGoing(std::move(keepGoing)) {}
  void MessageRead(const TWhatsAppMessage& message) override {
    const auto found = std::find(FNames.begin(), FNames.end(), message.Sender);
    if (found != FNames.end()) FCounted[static_cast<size_t>(found - FNames.begin())].Messages.Locate(message.Identity);
  }
  bool Progress(uint64_t) override { return FKeepGoing(); }

 private:
  const std::vector<std::u16string>& FNames;
  std::vector<TOwnCounted>& FCounted;
  std::function<bool()> FKeepGoing;
};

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

namespace {

std::unique_ptr<IByteSource> OpenChatSource(const std::string& path) {
  // A chat sent from a phone is sometimes renamed on its way: the content tells a ZIP too.
  if (MatchesMask(path.substr(path.rfind('/') + 1), "*.zip") || IsZipFile(path)) return std::make_unique<TZipChatEntrySource>(path);
  return std::make_unique<TFileByteSource>(path);
}

}  // namespace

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

std::optional<size_t> TImportRun::ChosenUserIndex(std::u16string_view sender) const {
  const auto found = std::find(FChosenUsers.begin(), FChosenUsers.end(), sender);
  if (found == FChosenUsers.end()) return std::nullopt;
  return static_cast<size_t>(found - FChosenUsers.begin());
}

void TImportRun::RememberChosenUser() {
  if (FChosenUsers.empty()) return;
  std::string names;
  for (const std::string& name : FChosenUsersUtf8) names += (names.empty() ? "" : "\x1F") + name;
  const auto [sourceKey, kindKey] = RememberedUserKeys();
  CountedLedger().Set(sourceKey, names);
  CountedLedger().Set(kindKey, names);
}

void TImportRun::ImportWhatsAppChats() {
  ListExportFiles({"*.txt", "*.zip"}, {"_chat.txt", "*WhatsApp*.txt", "*WhatsApp*.zip"});
  StartChatRun();
  FTotal = MeasureTotalBytes();
  std::vector<TWhatsAppSurvey> surveys;
  if (!SurveyChats(surveys)) return;
  // A chosen name that no chat knows is asked again rather than counting nothing.
  TSenderCounts senders;
  for (const TWhatsAppSurvey& survey : surveys) senders.insert(senders.end(), survey.Senders.begin(), survey.Senders.end());
  const auto isChosen = [this](const auto& sender) { return ChosenUserIndex(sender.first).has_value(); };
  // Files that are no chats have no senders: each is read to say why, with nothing to choose.
  if (!senders.empty() && std::none_of(senders.begin(), senders.end(), isChosen)) return AskForChosenUser(senders);
  for (size_t index = 0; index < FFiles.size(); ++index) {
    const TWhatsAppSurvey& survey = surveys[index];
    if (!ImportExportFile(index, [&](const std::string& path) { return ReadWhatsAppFile(path, survey); })) return;
  }
  RememberChosenUser();
  FinishChatRun();
}

// A file that cannot be surveyed keeps an empty survey; its reading then reports the fault.
// The survey also keeps the identities of the user's messages, which a chat counted before needs
// found again (within a bound on memory: a file past it is read once more for them).
bool TImportRun::SurveyChats(std::vector<TWhatsAppSurvey>& surveys) {
  constexpr size_t MaxKeptIdentities = size_t{1} << 21;  // 16 MB
  size_t identitiesLeft = FCountAgain ? 0 : MaxKeptIdentities;
  for (const std::string& entry : FFiles) {
    surveys.emplace_back();
    try {
      std::unique_ptr<IByteSource> source = OpenChatSource(FDirectory + entry);
      const std::span<const std::u16string> followed = identitiesLeft > 0 ? FChosenUsers : std::span<const std::u16string>();
      surveys.back() = SurveyWhatsAppChat(*source, [this] { return LetMessagesRun(false); }, followed, identitiesLeft);
    } catch (const std::exception&) {
    }
    for (const std::vector<uint64_t>& identities : surveys.back().Identities) identitiesLeft -= identities.size();
    if (!LetMessagesRun(false)) return false;
  }
  return true;
}

bool TImportRun::ReadWhatsAppFile(const std::string& path, const TWhatsAppSurvey& survey) {
  std::unique_ptr<IByteSource> source = OpenChatSource(path);
  if (survey.Messages == 0) SurveyWhatsAppChat(*source);  // throws the reason the survey met
  // A chat with one other sender is a chat with that person, unless the phone named it otherwise
  // or its notices are a group's; more senders make a group (a conference), named as it was first.
  const TWhatsAppChatName chatName = WhatsAppChatName(path);
  TSenderCounts others;
  std::copy_if(survey.Senders.begin(), survey.Senders.end(), std::back_inserter(others),
               [this](const auto& sender) { return !ChosenUserIndex(sender.first); });
  const bool namedForSomeoneElse = chatName.Named && others.size() == 1 && others.front().first != chatName.Name;
  const bool group = others.size() > 1 || survey.GroupNotices || namedForSomeoneElse;
  const std::u16string& person = others.size() == 1 ? others.front().first : chatName.Name;
  const std::u16string& groupName = survey.EarliestGroupName.empty() ? chatName.Name : survey.EarliestGroupName;
  FChatKey = group ? groupName : ChatAccountKey(person, person);
  FChatProtocol = group ? ConferenceProtocol : WhatsAppProtocol;
  StartChatLine(path.substr(FDirectory.size()));
  if (!OpenWhatsAppLedger(path, "whatsapp " + std::to_string(FChatProtocol) + " " + Utf16ToUtf8(FChatKey), survey)) return false;
  const TWhatsAppReadResult result = ReadWhatsAppChat(*source, survey.DayFirst, *this, survey.PhoneMarksNotices);
  if (!result.Finished) return false;
  FNotUtf8Messages = static_cast<int64_t>(result.NotUtf8Messages);
  FCutMessages = static_cast<int64_t>(result.CutMessages);
  FinishChatLine(u"OkImp");
  // The chat's time from before identities were kept is within them once the chat was read whole;
  // a chat stopped or saved part way still needs it.
  if (FChatCountedUpTo && !FOwnCounted.empty()) CountedLedger().Erase(FLedgerKey);
  RecordChatLedger();
  return true;
}

bool TImportRun::OpenWhatsAppLedger(const std::string& path, const std::string& chatKey, const TWhatsAppSurvey& survey) {
  FOwnCounted.clear();
  bool locate = false;
  for (const std::string& name : FChosenUsersUtf8) {
    std::string key = chatKey + " :: " + name;
    TCountedMessages counted(CountedLedger().Find(key).value_or(""));
    locate |= counted.KnowsEarlierCount();
    FOwnCounted.push_back({std::move(key), std::move(counted), std::nullopt});
  }
  // Before identities were kept, the chat's ledger held the time of the last message counted.
  FLedgerKey = chatKey;
  FChatCountedUpTo = CountedUpTo(CountedLedger().Find(chatKey));
  if (!locate || FCountAgain) return true;
  if (survey.IdentitiesKept) {
    for (size_t index = 0; index < FOwnCounted.size(); ++index) {
      for (uint64_t identity : survey.Identities[index]) FOwnCounted[index].Messages.Locate(identity);
    }
  } else {
    std::unique_ptr<IByteSource> source = OpenChatSource(path);
    TCountedMessagesLocator locator(FChosenUsers, FOwnCounted, [this] { return LetMessagesRun(false); });
    if (!ReadWhatsAppChat(*source, survey.DayFirst, locator, survey.PhoneMarksNotices).Finished) return false;
  }
  for (TOwnCounted& own : FOwnCounted) own.Messages.FinishLocating();
  return true;
}

bool TImportRun::ImportExportFile(size_t index, const std::function<bool(const std::string& path)>& readFile) {
  const std::string path = FDirectory + FFiles[index];
  if (FCancelled) return false;
  FChatOpen = false;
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

void TImportRun::MessageRead(const TWhatsAppMessage& message) {
  const std::optional<size_t> chosen = ChosenUserIndex(message.Sender);
  if (!chosen) return;
  ++FOwnMessagesRead;
  bool before = FOwnCounted[*chosen].Messages.CountedBefore(message.Identity);
  if (FChatCountedUpTo) before = before || message.Time <= *FChatCountedUpTo;
  if (FCountAgain) before = false;
  if (!message.HasWords) return;
  ++(before ? FCountedBefore : FNewMessages);
  if (!before) CountImportedText(message.Text, FChatKey, FChatProtocol, message.Written);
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
