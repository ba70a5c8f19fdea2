// The import run's part for the chat export formats read through the table's readers: whose
// messages count, what an earlier import counted of them (by the identities of the user's
// messages in each chat), which account each chat fills, and a log line per chat.
#include <algorithm>
#include <set>

#include "platform/utf.h"
#include "plugin/import/import_run.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/protocols.h"

namespace lexovar {

namespace {

// More senders than any chat or workspace has: such a file is not let fill memory or the list.
constexpr size_t MaxSenders = 100000;

// The first pass over a file: its chats, their senders, and, when `locate`, the user's messages
// that an earlier import counted, found again.
class TChatSourceSurvey final : public IChatSourceSink {
 public:
  using TIsOwn = std::function<bool(std::string_view name, std::string_view id)>;
  TChatSourceSurvey(std::string_view formatName, TIsOwn isOwn, bool locate, std::function<bool()> keepGoing)
      : FFormatName(formatName), FIsOwn(std::move(isOwn)), FLocate(locate), FKeepGoing(std::move(keepGoing)) {}

  void ChatStarted(const TSourceChat& chat) override {
    FSender = nullptr;
    FChat = &FChats[chat.Id];
    FChat->Chat = chat;
    // The export says whose it is: nobody need be chosen.
    if (!chat.OwnSenderId.empty()) FOwnSure = true;
  }
  void MessageRead(const TSourceMessage& message) override {
    if (FChat == nullptr || !message.Counts) return;
    // Runs of one sender are the rule: the last one's entry serves until another writes.
    if (FSender == nullptr || FSender->first != message.SenderId || FSender->second.first != message.SenderName) {
      NewSender(message);
    }
    ++FSender->second.second;
    if (!FSenderIsOwn) return;
    FOwnWrote = true;
    if (FSenderOwn != nullptr && FSenderOwn->KnowsEarlierCount()) FSenderOwn->Locate(message.Identity);
  }
  void ChatFinished(const TSourceChat& chat) override {
    if (FChat != nullptr) FChat->Chat = chat;
    FChat = nullptr;
    FSender = nullptr;
  }
  bool CountsWords() const override { return false; }
  // A chat told whole at its start (a channel with its name) in which nothing has to be found
  // again needs no first reading.
  bool SkipsMessagesOf(const TSourceChat& chat) const override {
    const bool told = (chat.Conference && !chat.Name.empty()) || !chat.Members.empty();
    if (!FSkipToldChats || !told) return false;
    if (!FLocate) return true;
    const std::string prefix = std::string(FFormatName) + " " + chat.Id + " :: ";
    const auto& ledger = CountedLedger().Values();
    const auto kept = ledger.lower_bound(prefix);
    return kept == ledger.end() || !kept->first.starts_with(prefix);
  }
  void SkipToldChats() { FSkipToldChats = true; }
  // A survey that only asks whether the user wrote stops once it is sure they did: `isSure` tells
  // a sender that no other sender of the export can be (chosen by id); one chosen by a name that
  // two senders may bear is sure only once the whole file is read.
  bool Progress(uint64_t) override { return !(FIsSure && FOwnSure) && FKeepGoing(); }
  void StopOnOwn(TIsOwn isSure) { FIsSure = std::move(isSure); }

  // Ends the locating: the chats, ready for the counting pass.
  std::map<std::string, TSurveyedChat, std::less<>> TakeChats() {
    for (auto& [id, chat] : FChats) {
      for (TOwnCounted& own : chat.Own) {
        if (own.Messages.KnowsEarlierCount()) own.Messages.FinishLocating();
      }
    }
    return std::move(FChats);
  }
  bool OwnWrote() const { return FOwnWrote; }
  bool OwnSure() const { return FOwnSure; }
  // Whether one of `users` (as chosen) is one sender of the file, not two of the same name.
  bool OneSenderChosen(const std::vector<std::string>& users) const {
    return std::any_of(users.begin(), users.end(), [this](const std::string& user) {
      std::set<std::string_view> ids;
      for (const auto& [chatId, chat] : FChats) {
        for (const auto& [id, sender] : chat.Senders) {
          if (IsChosenSender(user, sender.first, id)) ids.insert(id);
        }
      }
      return ids.size() == 1;
    });
  }
  bool Empty() const { return FChats.empty(); }
  void AddSenders(TSenderCounts& senders) const {
    for (const auto& [id, chat] : FChats) {
      for (const auto& [senderId, sender] : chat.Senders) {
        const std::string listed = sender.first == senderId ? sender.first : sender.first + " [" + senderId + "]";
        senders.emplace_back(Utf8ToUtf16Replacing(listed), sender.second);
      }
    }
  }

 private:
  std::string_view FFormatName;
  TIsOwn FIsOwn;
  bool FLocate;
  std::function<bool()> FKeepGoing;
  void NewSender(const TSourceMessage& message) {
    auto found = FChat->Senders.find(message.SenderId);
    if (found == FChat->Senders.end()) {
      if (++FSenders > MaxSenders) throw EDamagedExport("more senders than a chat export can have");
      found = FChat->Senders.emplace(std::string(message.SenderId), std::pair{std::string(message.SenderName), 0}).first;
    }
    FSender = &*found;
    const std::string& owner = FChat->Chat.OwnSenderId;
    FSenderIsOwn = owner.empty() ? FIsOwn(message.SenderName, message.SenderId) : message.SenderId == owner;
    FSenderOwn = nullptr;
    // A format without ids of its own knows a sender by their name: one name is one sender.
    if (FSenderIsOwn && FIsSure) FOwnSure |= message.SenderId == message.SenderName || FIsSure(message.SenderName, message.SenderId);
    if (!FSenderIsOwn || !FLocate) return;
    const std::string key = std::string(FFormatName) + " " + FChat->Chat.Id + " :: " + std::string(message.SenderId);
    auto own = std::find_if(FChat->Own.begin(), FChat->Own.end(), [&key](const TOwnCounted& kept) { return kept.Key == key; });
    if (own == FChat->Own.end()) own = FChat->Own.insert(own, {key, TCountedMessages(CountedLedger().Find(key).value_or("")), std::nullopt});
    FSenderOwn = &own->Messages;
  }

  std::map<std::string, TSurveyedChat, std::less<>> FChats;
  TSurveyedChat* FChat = nullptr;
  // The sender of the last message, whether they are the user, and what was counted of theirs.
  std::pair<const std::string, std::pair<std::string, uint64_t>>* FSender = nullptr;
  bool FSenderIsOwn = false;
  TCountedMessages* FSenderOwn = nullptr;
  size_t FSenders = 0;
  bool FOwnWrote = false;
  bool FOwnSure = false;
  TIsOwn FIsSure;
  bool FSkipToldChats = false;
};

// A group is known by its name, which two groups may share (a "#general" in two categories of a
// server, two threads titled "Family"): the ledger remembers which chat took a name first, and a
// later chat of the same name gets its id after the name.
std::string ConferenceName(const TChatSourceFormat& format, const std::string& name, const std::string& chatId) {
  const std::string key = std::string(format.Name) + " " + std::string(format.ConferenceWord) + " " + name;
  const std::optional<std::string_view> owner = CountedLedger().Find(key);
  if (!owner) CountedLedger().Set(key, chatId);
  if (!owner || *owner == chatId) return name;
  return name + " (" + chatId + ")";
}

}  // namespace

void TImportRun::ImportChatSource(const TChatSourceFormat& format) {
  FChatFormat = &format;
  ListExportFiles({format.Masks.begin(), format.Masks.end()}, {format.MasksBelow.begin(), format.MasksBelow.end()}, format.Depth);
  if (FFiles.empty() && !format.MasksIfNone.empty()) ListExportFiles({format.MasksIfNone.begin(), format.MasksIfNone.end()}, {});
  // Of a folder, only the files of the format: an export's folder holds other JSON and text too.
  if (!FSingleFile && !format.KnownByName) {
    std::erase_if(FFiles, [&](const std::string& name) { return RecognisedChatSource(FDirectory + name) != &format; });
  }
  StartChatRun();
  FOwnerId.assign(format.OwnSenderId);
  FTotal = MeasureTotalBytes();
  if (!CheckChosenUserWrote(format)) return;
  for (size_t index = 0; index < FFiles.size(); ++index) {
    if (!ImportExportFile(index, [&](const std::string& path) { return ReadChatSourceFile(format, path); })) return;
  }
  RememberChosenUser();
  FinishChatRun();
}

bool TImportRun::CheckChosenUserWrote(const TChatSourceFormat& format) {
  const bool chosenForThis = CountedLedger().Find(RememberedUserKeys().first).has_value();
  if (!FOwnerId.empty() || (!FChosenUsers.empty() && !FChosenUserUnsure && chosenForThis)) return true;
  TSenderCounts senders;
  const auto isOwn = [this](std::string_view name, std::string_view id) { return IsChosenUser(name, id); };
  const auto chosenById = [this](std::string_view, std::string_view id) {
    return std::any_of(FChosenUsersUtf8.begin(), FChosenUsersUtf8.end(), [id](const std::string& user) { return IsChosenSender(user, {}, id); });
  };
  for (const std::string& entry : FFiles) {
    TChatSourceSurvey survey(format.Name, isOwn, false, [this] { return LetMessagesRun(false); });
    survey.StopOnOwn(chosenById);
    bool finished = true;
    try {
      finished = format.Read(FDirectory + entry, survey);
    } catch (const std::exception&) {
      // Its reading reports the fault; what was read of it still shows its senders.
    }
    if (survey.OwnSure() || (survey.OwnWrote() && finished && survey.OneSenderChosen(FChosenUsersUtf8))) {
      FChosenUserUnsure = false;
      return true;
    }
    if (!finished) return false;
    survey.AddSenders(senders);
  }
  // Files that are no exports have no senders: each is read to say why, with nothing to choose.
  if (senders.empty()) return true;
  AskForChosenUser(senders);
  return false;
}

bool TImportRun::ReadChatSourceFile(const TChatSourceFormat& format, const std::string& path) {
  FSurveyedChats.clear();
  // Nothing of the format counted before (or counted again): nothing to find again in the file.
  const std::string prefix = std::string(format.Name) + " ";
  const auto& ledger = CountedLedger().Values();
  const auto kept = ledger.lower_bound(prefix);
  const bool countedBefore = kept != ledger.end() && kept->first.starts_with(prefix);
  const bool nothingToFind = format.MessagesNumbered || FCountAgain || !countedBefore;
  if (format.ChatsToldAtStart && nothingToFind) return format.Read(path, static_cast<IChatSourceSink&>(*this));
  const auto isOwn = [this](std::string_view name, std::string_view id) { return IsChosenUser(name, id); };
  TChatSourceSurvey survey(format.Name, isOwn, !FCountAgain, [this] { return LetMessagesRun(false); });
  survey.SkipToldChats();
  try {
    if (!format.Read(path, survey)) return false;
  } catch (const EDamagedExport&) {
    // A file damaged part way is counted up to the damage; the counting pass meets it again.
    if (survey.Empty()) throw;
  }
  FSurveyedChats = survey.TakeChats();
  return format.Read(path, static_cast<IChatSourceSink&>(*this));
}

void TImportRun::ChatStarted(const TSourceChat& chat) {
  TSurveyedChat& surveyed = FSurveyedChats[chat.Id];
  if (surveyed.Chat.Id.empty()) surveyed.Chat = chat;
  const TSourceChat& told = surveyed.Chat;
  FOwnerId = told.OwnSenderId.empty() ? FChatFormat->OwnSenderId : told.OwnSenderId;
  // The others in the chat: its members where the export lists them, else who wrote.
  std::vector<std::string_view> others;
  for (const auto& [id, member] : told.Members) {
    if (!IsChosenUser(member, id)) others.push_back(member);
  }
  for (const auto& [id, sender] : surveyed.Senders) {
    if (told.Members.empty() && !IsChosenUser(sender.first, id)) others.push_back(sender.first);
  }
  // A chat the format does not call a group or not is one when more than one other person is in it.
  const bool conference = told.Conference.value_or(others.size() > 1);
  // A chat with one other person is named after them unless the export names it.
  const bool namedByOther = !told.Conference || (told.Name.empty() && !conference);
  std::string name = namedByOther && others.size() == 1 ? std::string(others.front()) : told.Name;
  if (name.empty()) name = told.Id;
  if (conference) name = ConferenceName(*FChatFormat, name, told.Id);
  FChatKey = conference ? Utf8ToUtf16Replacing(name) : ChatAccountKey(Utf8ToUtf16Replacing(told.Id), Utf8ToUtf16Replacing(name));
  FChatProtocol = conference ? ConferenceProtocol : FChatFormat->Protocol;
  StartChatLine(name);
  FLedgerKey = std::string(FChatFormat->Name) + " " + told.Id;
  FOwnCounted = std::move(surveyed.Own);
  FNumberRead = INT64_MIN;
  FChatCountedUpTo.reset();
  if (FChatFormat->MessagesNumbered) FChatCountedUpTo = CountedInChatBefore();
}

// Before each sender counted had a record of their own, a numbered chat was kept whole: under the
// names chosen (an export that does not say whose it is) or alone (one that does).
std::optional<int64_t> TImportRun::CountedInChatBefore() const {
  std::string users;
  for (const std::string& user : FChosenUsersUtf8) users += (users.empty() ? "" : "\x1F") + user;
  const std::optional<std::string_view> underNames = CountedLedger().Find(FLedgerKey + " :: " + users);
  const std::optional<std::string_view> whole = CountedLedger().Find(FLedgerKey);
  const bool perUser = FOwnerId.empty() && (underNames || !whole);
  return CountedUpTo(perUser ? underNames : whole);
}

TOwnCounted& TImportRun::OwnCountedOf(std::string_view senderId) {
  // Every key kept is the chat's ledger key, " :: " and a sender id: the id tells them apart.
  const size_t keySize = FLedgerKey.size() + 4 + senderId.size();
  auto own = std::find_if(FOwnCounted.begin(), FOwnCounted.end(),
                          [&](const TOwnCounted& kept) { return kept.Key.size() == keySize && kept.Key.ends_with(senderId); });
  if (own != FOwnCounted.end()) return *own;
  std::string key = FLedgerKey + " :: " + std::string(senderId);
  const std::optional<std::string_view> kept = CountedLedger().Find(key);
  if (FChatFormat->MessagesNumbered) return FOwnCounted.push_back({std::move(key), {}, kept ? CountedUpTo(kept) : FChatCountedUpTo}), FOwnCounted.back();
  return FOwnCounted.push_back({std::move(key), TCountedMessages(kept.value_or("")), std::nullopt}), FOwnCounted.back();
}

void TImportRun::MessageRead(const TSourceMessage& message) {
  if (FLedgerKey.empty()) return;
  const bool numbered = FChatFormat->MessagesNumbered;
  const auto number = static_cast<int64_t>(message.Identity);
  if (numbered) FNumberRead = std::max(FNumberRead, number);
  if (!message.Counts || message.Forwarded || !IsChosenUser(message.SenderName, message.SenderId)) return;
  ++FOwnMessagesRead;
  TOwnCounted& own = OwnCountedOf(message.SenderId);
  const bool counted = numbered ? own.UpTo && number <= *own.UpTo : own.Messages.CountedBefore(message.Identity);
  const bool before = counted && !FCountAgain;
  if (message.Text.empty()) return;  // an attachment or a sticker alone
  ++(before ? FCountedBefore : FNewMessages);
  if (!before) CountChatText(message.Text, message.Written);
}

void TImportRun::ChatFinished(const TSourceChat&) {
  FinishChatLine(u"OkImp");
  RecordChatLedger();
}

bool TImportRun::IsChosenUser(std::string_view name, std::string_view id) const {
  // The owner named by the export: Telegram's account, Signal's "Me".
  if (!FOwnerId.empty()) return id == FOwnerId;
  return std::any_of(FChosenUsersUtf8.begin(), FChosenUsersUtf8.end(),
                     [&](const std::string& user) { return IsChosenSender(user, name, id); });
}

void TImportRun::RecordChatLedger(bool close) {
  if (FLedgerKey.empty()) return;
  const bool numbered = FChatFormat != nullptr && FChatFormat->MessagesNumbered;
  for (const TOwnCounted& own : FOwnCounted) {
    // A numbered chat is read in its order: what was read of it is counted, whoever wrote it.
    const std::string value = numbered ? CountedUpToValue(std::max(own.UpTo.value_or(INT64_MIN), FNumberRead)) : own.Messages.Value();
    if (!value.empty()) CountedLedger().Set(own.Key, value);
  }
  if (!close) return;
  FLedgerKey.clear();
  FOwnCounted.clear();
}

}  // namespace lexovar
