// The import run's part for chat exports (Telegram, WhatsApp): which files it reads, whose
// messages count, which account each chat fills, and a log line per chat.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/files.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/import/import_run.h"
#include "plugin/import/import_source_kind.h"
#include "plugin/import/zip_chat_entry.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/protocols.h"

namespace lexovar {

namespace {

constexpr std::u16string_view ChatLineDots = u".......";

// Thrown by the counting sink when a chat begins and it is not known, or not yet sure, who the
// user is.
struct TChosenUserUnsure {};

// Counts the messages of each sender of a Telegram export (service messages left out), and notes
// whether the chosen user wrote any, known by their name or their id.
class TTelegramSenderSurvey final : public ITelegramExportSink {
 public:
  TTelegramSenderSurvey(std::string chosenUser, std::function<bool()> keepGoing)
      : FChosenUser(std::move(chosenUser)), FKeepGoing(std::move(keepGoing)) {}
  void OwnerFound(std::string_view) override {}
  void ChatStarted(const TTelegramChat&) override {}
  void MessageRead(const TTelegramMessage& message) override {
    if (message.Service || message.From.empty()) return;
    ++FCounts[Utf8ToUtf16Replacing(message.From)];
    FChosenUserWrote |= !FChosenUser.empty() && (message.From == FChosenUser || message.FromId == FChosenUser);
  }
  void ChatFinished() override {}
  bool Progress(uint64_t) override { return FKeepGoing(); }
  TSenderCounts Senders() const { return TSenderCounts(FCounts.begin(), FCounts.end()); }
  bool ChosenUserWrote() const { return FChosenUserWrote; }

 private:
  std::string FChosenUser;
  std::function<bool()> FKeepGoing;
  std::map<std::u16string, uint64_t> FCounts;
  bool FChosenUserWrote = false;
};

void SortMostFirst(TSenderCounts& senders) {
  std::stable_sort(senders.begin(), senders.end(), [](const auto& left, const auto& right) { return left.second > right.second; });
}

std::unique_ptr<IByteSource> OpenChatSource(const std::string& path) {
  // A chat sent from a phone is sometimes renamed on its way: the content tells a ZIP too.
  if (MatchesMask(path.substr(path.rfind('/') + 1), "*.zip") || IsZipFile(path)) return std::make_unique<TZipChatEntrySource>(path);
  return std::make_unique<TFileByteSource>(path);
}

constexpr std::pair<int64_t, int64_t> NothingCounted{INT64_MIN, INT64_MIN};

std::pair<int64_t, int64_t> ReadPosition(std::optional<std::string_view> text) {
  if (!text) return NothingCounted;
  std::pair<int64_t, int64_t> position{0, 0};
  const std::string value(*text);
  if (std::sscanf(value.c_str(), "%" SCNd64 " %" SCNd64, &position.first, &position.second) < 1) return NothingCounted;
  return position;
}

}  // namespace

void TImportRun::ListExportFiles(std::initializer_list<std::string_view> masks) {
  if (FSingleFile) return;
  FFiles.clear();
  for (std::string_view mask : masks) {
    for (std::string& name : lexovar::ListFiles(FDirectory, mask)) FFiles.push_back(std::move(name));
  }
  // By name, so that the log reads the same on every system.
  std::sort(FFiles.begin(), FFiles.end());
}

// The user chosen is remembered for the export (its file or folder) and for its kind. An export
// read before gets the user chosen for it, even when another was chosen since for another one
// (a chat exported from a phone that names the user differently); a new export gets the last
// choice for its kind, as the same person most likely has the same name in it.
std::pair<std::string, std::string> TImportRun::RememberedUserKeys() const {
  const std::string kind = FSource == TelegramSource ? "me telegram" : "me whatsapp";
  // A folder that holds one export is the same source as that export's file.
  const std::string source =
      FFiles.size() == 1 ? FDirectory + FFiles.front() : FDirectory.substr(0, FDirectory.size() - 1);
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(source, ignored).lexically_normal();
  return {kind + " " + (absolute.empty() ? source : absolute.string()), kind};
}

void TImportRun::StartChatRun() {
  FSendersToChoose.clear();
  const auto [sourceKey, kindKey] = RememberedUserKeys();
  const TCountedLedger& ledger = CountedLedger();
  const std::optional<std::string_view> rememberedHere = ledger.Find(sourceKey);
  // The last choice for the kind may be someone else's name in this export: until it is seen among
  // the export's senders, nothing counts under it.
  FChosenUserUnsure = FChosenUser.empty() && !rememberedHere;
  if (FChosenUser.empty()) FChosenUser = Utf8ToUtf16Replacing(rememberedHere.value_or(ledger.Find(kindKey).value_or("")));
  FChosenUserUtf8 = Utf16ToUtf8(FChosenUser);
  FDoneBeforeFile = 0;
}

void TImportRun::RememberChosenUser() {
  if (FChosenUser.empty()) return;
  const auto [sourceKey, kindKey] = RememberedUserKeys();
  CountedLedger().Set(sourceKey, FChosenUserUtf8);
  CountedLedger().Set(kindKey, FChosenUserUtf8);
}

void TImportRun::ImportTelegramExports() {
  // A whole-account export is named result.json; any other JSON file of the folder is tried too.
  ListExportFiles({"result.json"});
  if (FFiles.empty()) ListExportFiles({"*.json"});
  StartChatRun();
  FTotal = MeasureTotalBytes();
  for (size_t index = 0; index < FFiles.size(); ++index) {
    if (!ImportExportFile(index, [this](const std::string& path) { return ReadTelegramFile(path); })) return;
  }
  RememberChosenUser();
  Finish();
}

bool TImportRun::ReadTelegramFile(const std::string& path) {
  FOwnerId.clear();
  try {
    TFileByteSource source(path);
    return ReadTelegramExport(source, static_cast<ITelegramExportSink&>(*this));
  } catch (const TChosenUserUnsure&) {
  }
  // Read twice only for an export that does not say whose it is, once per export and run.
  TFileByteSource source(path);
  TTelegramSenderSurvey survey(FChosenUserUtf8, [this] { return LetMessagesRun(false); });
  try {
    if (!ReadTelegramExport(source, survey)) return false;
  } catch (const EDamagedExport&) {
    // A damaged file whose readable part shows the user is counted up to the damage.
    if (!survey.ChosenUserWrote()) throw;
  }
  if (!survey.ChosenUserWrote()) {
    AskForChosenUser(survey.Senders());
    return false;
  }
  FChosenUserUnsure = false;
  return ReadTelegramFile(path);
}

void TImportRun::ImportWhatsAppChats() {
  ListExportFiles({"*.txt", "*.zip"});
  StartChatRun();
  FTotal = MeasureTotalBytes();
  std::vector<TWhatsAppSurvey> surveys;
  if (!SurveyChats(surveys)) return;
  // A chosen name that no chat knows is asked again rather than counting nothing.
  TSenderCounts senders;
  for (const TWhatsAppSurvey& survey : surveys) senders.insert(senders.end(), survey.Senders.begin(), survey.Senders.end());
  const auto isChosen = [this](const auto& sender) { return sender.first == FChosenUser; };
  if (std::none_of(senders.begin(), senders.end(), isChosen)) return AskForChosenUser(senders);
  for (size_t index = 0; index < FFiles.size(); ++index) {
    const TWhatsAppSurvey& survey = surveys[index];
    if (!ImportExportFile(index, [&](const std::string& path) { return ReadWhatsAppFile(path, survey); })) return;
  }
  RememberChosenUser();
  Finish();
}

// A file that cannot be surveyed keeps an empty survey; its reading then reports the fault.
bool TImportRun::SurveyChats(std::vector<TWhatsAppSurvey>& surveys) {
  for (const std::string& entry : FFiles) {
    surveys.emplace_back();
    try {
      std::unique_ptr<IByteSource> source = OpenChatSource(FDirectory + entry);
      surveys.back() = SurveyWhatsAppChat(*source, [this] { return LetMessagesRun(false); });
    } catch (const std::exception&) {
    }
    if (!LetMessagesRun(false)) return false;
  }
  return true;
}

bool TImportRun::ReadWhatsAppFile(const std::string& path, const TWhatsAppSurvey& survey) {
  std::unique_ptr<IByteSource> source = OpenChatSource(path);
  if (survey.Messages == 0) SurveyWhatsAppChat(*source);  // throws the reason the survey met
  // A chat with one other sender is a chat with that person; more make a group (a conference).
  const std::u16string chatName = WhatsAppChatName(path.substr(path.rfind('/') + 1));
  TSenderCounts others;
  std::copy_if(survey.Senders.begin(), survey.Senders.end(), std::back_inserter(others),
               [this](const auto& sender) { return sender.first != FChosenUser; });
  const bool group = others.size() > 1;
  const std::u16string& person = others.size() == 1 ? others.front().first : chatName;
  FChatKey = group ? chatName : ChatAccountKey(person, person);
  FChatProtocol = group ? ConferenceProtocol : WhatsAppProtocol;
  StartChatLine(path.substr(FDirectory.size()));
  OpenChatLedger("whatsapp " + std::to_string(FChatProtocol) + " " + Utf16ToUtf8(FChatKey));
  FPreviousTime = INT64_MIN;
  const TWhatsAppReadResult result = ReadWhatsAppChat(*source, survey.DayFirst, *this);
  if (!result.Finished) return false;
  FNotUtf8Messages = static_cast<int64_t>(result.NotUtf8Messages);
  FinishChatLine(u"OkImp");
  RecordChatLedger();
  return true;
}

bool TImportRun::ImportExportFile(size_t index, const std::function<bool(const std::string& path)>& readFile) {
  const std::string path = FDirectory + FFiles[index];
  if (FCancelled) return false;
  FChatOpen = false;
  FView.ShowPath(Utf8ToUtf16Replacing(path));
  struct TRecordAtExit {
    TImportRun& Run;
    ~TRecordAtExit() { Run.RecordChatLedger(); }
  } recordAtExit{*this};
  try {
    if (!LetMessagesRun(true) || !readFile(path)) return false;
  } catch (const std::exception& failure) {
    if (FCancelled) return false;
    if (!FChatOpen) StartChatLine(FFiles[index]);
    FinishChatLine(u"CorruptImp");
    AddNoteLine(u"ImpFault", {Utf8ToUtf16Replacing(failure.what())});
    ReportErrorQuietly(path + ": " + failure.what());
  }
  FDoneBeforeFile += FFileMeasures[index];
  ShowDone(FDoneBeforeFile);
  return LetMessagesRun(true);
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
  FChatOpen = true;
  StartFileLine(name);
}

void TImportRun::FinishChatLine(const char16_t* stringId) {
  FChatOpen = false;
  FinishFileLine(stringId);
  AddNoteLine(u"MessagesImp", {IntToText(FNewMessages), IntToText(FCountedBefore)});
  if (FNotUtf8Messages > 0) AddNoteLine(u"NotUtf8Imp", {IntToText(FNotUtf8Messages)});
}

void TImportRun::AddNoteLine(const char16_t* stringId, std::initializer_list<std::u16string_view> values) {
  const std::u16string line = u"    " + FormatText(FOnTranslate(stringId), values);
  FView.AddLogLine(line);
  FView.FinishLogLine(u"", line);
}

bool TImportRun::IsChosenUser(std::string_view name, std::string_view id) const {
  if (!FOwnerId.empty()) return id == FOwnerId;
  return !FChosenUserUtf8.empty() && (name == FChosenUserUtf8 || id == FChosenUserUtf8);
}

void TImportRun::OwnerFound(std::string_view fromId) { FOwnerId.assign(fromId); }

void TImportRun::ChatStarted(const TTelegramChat& chat) {
  if (FOwnerId.empty() && (FChosenUser.empty() || FChosenUserUnsure)) throw TChosenUserUnsure();
  const std::u16string name = Utf8ToUtf16Replacing(chat.Name);
  const bool group = IsTelegramGroup(chat.Type);
  FChatKey = group ? name : ChatAccountKey(IntToText(chat.Id), name);
  FChatProtocol = group ? ConferenceProtocol : TelegramProtocol;
  StartChatLine(chat.Name.empty() ? std::to_string(chat.Id) : chat.Name);
  OpenChatLedger("telegram " + std::to_string(chat.Id));
}

void TImportRun::MessageRead(const TTelegramMessage& message) {
  const bool own = !message.Service && !message.Forwarded && IsChosenUser(message.From, message.FromId);
  if (IsNewMessage({message.Id, 0}, own) && own) CountChatText(message.Text);
}

void TImportRun::ChatFinished() {
  FinishChatLine(u"OkImp");
  RecordChatLedger();
}

void TImportRun::MessageRead(const TWhatsAppMessage& message) {
  FRankInTime = message.Time == FPreviousTime ? FRankInTime + 1 : 0;
  FPreviousTime = message.Time;
  const bool own = message.Sender == FChosenUser;
  if (!IsNewMessage({message.Time, FRankInTime}, own) || !own) return;
  CountImportedText(message.Text, FChatKey, FChatProtocol);
}

void TImportRun::OpenChatLedger(std::string key) {
  FLedgerKey = std::move(key);
  FLedgerCounted = ReadPosition(CountedLedger().Find(FLedgerKey));
  FLedgerRead = FLedgerCounted;
}

bool TImportRun::IsNewMessage(std::pair<int64_t, int64_t> position, bool own) {
  const bool fresh = FCountAgain || position > FLedgerCounted;
  FLedgerRead = std::max(FLedgerRead, position);
  if (own) ++(fresh ? FNewMessages : FCountedBefore);
  return fresh;
}

void TImportRun::RecordChatLedger() {
  if (FLedgerKey.empty()) return;
  if (FLedgerRead != NothingCounted) {
    CountedLedger().Set(FLedgerKey, std::to_string(FLedgerRead.first) + " " + std::to_string(FLedgerRead.second));
  }
  FLedgerKey.clear();
}

void TImportRun::CountChatText(std::string_view utf8Text) {
  std::optional<std::u16string> text = Utf8ToUtf16(utf8Text);
  if (!text) ++FNotUtf8Messages;
  std::u16string counted = text ? std::move(*text) : Utf8ToUtf16Replacing(utf8Text);
  CountImportedText(counted, FChatKey, FChatProtocol);
}

bool TImportRun::Progress(uint64_t position) {
  ShowDone(FDoneBeforeFile + position);
  return LetMessagesRun(false);
}

}  // namespace lexovar
