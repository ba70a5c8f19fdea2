// The import run's part for the chat export formats, read through the table's readers: whose
// messages count, what an earlier import counted of them (by the identities of the user's
// messages in each chat, or the last number of a numbered format), which account each chat fills,
// and a log line per chat.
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

// The first pass over a file: its chats, their senders, and, when `locate`, the user's messages
// that an earlier import counted, found again.
class TImportRun::TChatSourceSurvey final : public IChatSourceSink {
 public:
  // A numbered format's ledger needs nothing found again.
  TChatSourceSurvey(TImportRun& run, bool locate) : FRun(run), FLocate(locate && !run.FChatFormat->MessagesNumbered) {}

  void ChatStarted(const TSourceChat& chat) override {
    FSender = nullptr;
    FChat = &FChats[chat.Id];
    FChat->Chat = chat;
    // The export says whose it is: nobody need be chosen.
    if (!chat.OwnSenderId.empty()) FOwnSure = true;
    FChatLedgerKey.clear();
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
    const std::string prefix = FRun.LedgerKeyOf(chat) + " :: ";
    const auto& ledger = CountedLedger().Values();
    const auto kept = ledger.lower_bound(prefix);
    return kept == ledger.end() || !kept->first.starts_with(prefix);
  }
  std::span<const std::u16string> FollowedSenders() const override {
    return FLocate ? std::span<const std::u16string>(FRun.FChosenUsers) : std::span<const std::u16string>();
  }
  void SkipToldChats() { FSkipToldChats = true; }
  // A survey that only asks whether the user wrote stops once it is sure they did: by the export's
  // word, or at their first message; where a name must be one sender's, by a sender chosen by id or
  // known by name only (else only once the whole file is read).
  bool Progress(uint64_t) override { return !(FStopWhenSure && FOwnSure) && FRun.LetMessagesRun(false); }
  void StopWhenSure() { FStopWhenSure = true; }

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
  // Whether one of the names chosen is one sender of the file, not two of the same name.
  bool OneSenderChosen() const {
    const std::vector<std::string>& users = FRun.FChosenUsersUtf8;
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
  void NewSender(const TSourceMessage& message) {
    auto found = FChat->Senders.find(message.SenderId);
    if (found == FChat->Senders.end()) {
      if (++FSenders > MaxSenders) throw EDamagedExport("more senders than a chat export can have");
      found = FChat->Senders.emplace(std::string(message.SenderId), std::pair{std::string(message.SenderName), 0}).first;
    }
    FSender = &*found;
    const std::string& owner = FChat->Chat.OwnSenderId;
    FSenderIsOwn = owner.empty() ? FRun.IsChosenUser(message.SenderName, message.SenderId) : message.SenderId == owner;
    FSenderOwn = nullptr;
    if (FSenderIsOwn) {
      FOwnSure |= !FRun.FChatFormat->NameMustBeOneSender || message.SenderId == message.SenderName || FRun.ChosenById(message.SenderId);
    }
    if (!FSenderIsOwn || !FLocate) return;
    if (FChatLedgerKey.empty()) FChatLedgerKey = FRun.LedgerKeyOf(FChat->Chat);
    const std::string key = FChatLedgerKey + " :: " + std::string(message.SenderId);
    auto own = std::find_if(FChat->Own.begin(), FChat->Own.end(), [&key](const TOwnCounted& kept) { return kept.Key == key; });
    if (own == FChat->Own.end()) own = FChat->Own.insert(own, {key, TCountedMessages(CountedLedger().Find(key).value_or("")), std::nullopt});
    FSenderOwn = &own->Messages;
  }

  TImportRun& FRun;
  bool FLocate;
  std::map<std::string, TSurveyedChat, std::less<>> FChats;
  TSurveyedChat* FChat = nullptr;
  std::string FChatLedgerKey;  // of FChat, once an own sender needs it
  // The sender of the last message, whether they are the user, and what was counted of theirs.
  std::pair<const std::string, std::pair<std::string, uint64_t>>* FSender = nullptr;
  bool FSenderIsOwn = false;
  TCountedMessages* FSenderOwn = nullptr;
  size_t FSenders = 0;
  bool FOwnWrote = false;
  bool FOwnSure = false;
  bool FStopWhenSure = false;
  bool FSkipToldChats = false;
};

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
  for (const std::string& entry : FFiles) {
    // As the counting's own first pass, so that a file read whole here is not read so again.
    TChatSourceSurvey survey(*this, !FCountAgain);
    survey.StopWhenSure();
    bool finished = true, whole = false;
    try {
      finished = format.Read(FDirectory + entry, survey);
      whole = finished;
    } catch (const std::exception&) {
      // Its reading reports the fault; what was read of it still shows its senders.
    }
    const bool wrote = survey.OwnSure() || (survey.OwnWrote() && finished && survey.OneSenderChosen());
    survey.AddSenders(senders);
    if (whole) FSurveyedFiles.emplace(FDirectory + entry, survey.TakeChats());
    if (wrote) {
      FChosenUserUnsure = false;
      return true;
    }
    if (!finished) return false;
  }
  // Files that are no exports have no senders: each is read to say why, with nothing to choose.
  if (senders.empty()) return true;
  AskForChosenUser(senders);
  return false;
}

bool TImportRun::ChosenById(std::string_view id) const {
  return std::any_of(FChosenUsersUtf8.begin(), FChosenUsersUtf8.end(), [id](const std::string& user) { return IsChosenSender(user, {}, id); });
}

bool TImportRun::ReadChatSourceFile(const TChatSourceFormat& format, const std::string& path) {
  FSurveyedChats.clear();
  if (const auto surveyed = FSurveyedFiles.find(path); surveyed != FSurveyedFiles.end()) {
    FSurveyedChats = std::move(surveyed->second);
    FSurveyedFiles.erase(surveyed);
    return format.Read(path, static_cast<IChatSourceSink&>(*this));
  }
  // Nothing of the format counted before (or counted again): nothing to find again in the file.
  const std::string prefix = std::string(format.Name) + " ";
  const auto& ledger = CountedLedger().Values();
  const auto kept = ledger.lower_bound(prefix);
  const bool countedBefore = kept != ledger.end() && kept->first.starts_with(prefix);
  const bool nothingToFind = format.MessagesNumbered || FCountAgain || !countedBefore;
  if (format.ChatsToldAtStart && nothingToFind) return format.Read(path, static_cast<IChatSourceSink&>(*this));
  TChatSourceSurvey survey(*this, !FCountAgain);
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

std::span<const std::u16string> TImportRun::FollowedSenders() const {
  // An owner known by id, or a numbered chat whose every number counts, needs every message.
  if (!FOwnerId.empty() || FChatFormat->MessagesNumbered) return {};
  return FChosenUsers;
}

bool TImportRun::NeedsWholeMessagesOf(std::string_view senderId, std::string_view senderName) const {
  // Only the user's messages are counted and found again; a numbered chat reads every number.
  return FChatFormat->MessagesNumbered || IsChosenUser(senderName, senderId);
}

const TSourceChat* TImportRun::FirstReadingOf(std::string_view chatId) const {
  const auto surveyed = FSurveyedChats.find(chatId);
  return surveyed == FSurveyedChats.end() ? nullptr : &surveyed->second.Chat;
}

TImportRun::TChatAccount TImportRun::AccountOf(const TSourceChat& told, const TSurveyedChat* surveyed) const {
  // The others in the chat: its members where the export lists them, else who wrote.
  std::vector<std::string_view> others;
  for (const auto& [id, member] : told.Members) {
    if (!IsChosenUser(member, id)) others.push_back(member);
  }
  if (told.Members.empty() && surveyed != nullptr) {
    for (const auto& [id, sender] : surveyed->Senders) {
      if (!IsChosenUser(sender.first, id)) others.push_back(sender.first);
    }
  }
  // A chat the format does not call a group or not is one when more than one other person is in
  // it, or when the export named it for someone else than its one other person.
  const bool namedForAnother = told.NameTellsGroup && others.size() == 1 && others.front() != told.Name;
  const bool conference = told.Conference.value_or(others.size() > 1 || namedForAnother);
  // A chat with one other person is named after them unless the export names it.
  const bool namedByOther = !conference && (!told.Conference || told.Name.empty());
  std::string name = namedByOther && others.size() == 1 ? std::string(others.front()) : told.Name;
  if (name.empty()) name = told.Id;
  // A chat known by its account is named by the other person, the id of one known by its id.
  const std::u16string id = Utf8ToUtf16Replacing(FChatFormat->ChatsKnownByAccount ? name : told.Id);
  const uint8_t protocol = conference ? ConferenceProtocol : FChatFormat->Protocol;
  return {name, conference ? Utf8ToUtf16Replacing(name) : ChatAccountKey(id, Utf8ToUtf16Replacing(name)), protocol};
}

std::string TImportRun::LedgerKeyOf(const TSourceChat& chat) const {
  const std::string format(FChatFormat->Name);
  if (!FChatFormat->ChatsKnownByAccount) return format + " " + chat.Id;
  const TChatAccount account = AccountOf(chat, nullptr);
  return format + " " + std::to_string(account.Protocol) + " " + Utf16ToUtf8(account.Key);
}

void TImportRun::ChatStarted(const TSourceChat& chat) {
  TSurveyedChat& surveyed = FSurveyedChats[chat.Id];
  if (surveyed.Chat.Id.empty()) surveyed.Chat = chat;
  const TSourceChat& told = surveyed.Chat;
  FOwnerId = told.OwnSenderId.empty() ? FChatFormat->OwnSenderId : told.OwnSenderId;
  TChatAccount account = AccountOf(told, &surveyed);
  // Two groups of one name are told apart by their ids.
  if (account.Protocol == ConferenceProtocol && !FChatFormat->ChatsKnownByAccount) {
    account.Name = ConferenceName(*FChatFormat, account.Name, told.Id);
    account.Key = Utf8ToUtf16Replacing(account.Name);
  }
  FChatKey = account.Key;
  FChatProtocol = account.Protocol;
  StartChatLine(FChatFormat->ChatsKnownByAccount ? FFiles[FFileIndex] : account.Name);
  FLedgerKey = LedgerKeyOf(told);
  FOwnCounted = std::move(surveyed.Own);
  for (TRecentSender& recent : FRecentSenders) recent.Known = false;
  FNumberRead = INT64_MIN;
  // An older ledger kept a chat whole: by its last number, or (WhatsApp) its last time counted.
  FChatCountedUpTo = FChatFormat->MessagesNumbered ? CountedInChatBefore() : CountedUpTo(CountedLedger().Find(FLedgerKey));
  for (TOwnCounted& own : FOwnCounted) own.UpTo = FChatCountedUpTo;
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

bool TImportRun::IsOwnSender(const TSourceMessage& message) {
  // Runs of one sender are the rule, and chats of two: the last two senders' answers serve again.
  for (const TRecentSender& recent : FRecentSenders) {
    if (recent.Known && message.SenderId == recent.Id && message.SenderName == recent.Name) {
      FOwnIndex = recent.OwnIndex;
      return recent.Own;
    }
  }
  std::swap(FRecentSenders[0], FRecentSenders[1]);
  TRecentSender& sender = FRecentSenders[0];
  sender.Known = true;
  sender.Id.assign(message.SenderId);
  sender.Name.assign(message.SenderName);
  sender.Own = IsChosenUser(message.SenderName, message.SenderId);
  if (sender.Own) sender.OwnIndex = static_cast<size_t>(&OwnCountedOf(message.SenderId) - FOwnCounted.data());
  FOwnIndex = sender.OwnIndex;
  return sender.Own;
}

TOwnCounted& TImportRun::OwnCountedOf(std::string_view senderId) {
  // Every key kept is the chat's ledger key, " :: " and a sender id: the id tells them apart.
  const size_t keySize = FLedgerKey.size() + 4 + senderId.size();
  auto own = std::find_if(FOwnCounted.begin(), FOwnCounted.end(),
                          [&](const TOwnCounted& kept) { return kept.Key.size() == keySize && kept.Key.ends_with(senderId); });
  if (own != FOwnCounted.end()) return *own;
  std::string key = FLedgerKey + " :: " + std::string(senderId);
  const std::optional<std::string_view> kept = CountedLedger().Find(key);
  // A numbered sender's own record holds their last number; else the chat's older one serves.
  const std::optional<int64_t> upTo = FChatFormat->MessagesNumbered && kept ? CountedUpTo(kept) : FChatCountedUpTo;
  const bool ranges = !FChatFormat->MessagesNumbered;
  FOwnCounted.push_back({std::move(key), TCountedMessages(ranges ? kept.value_or("") : ""), upTo});
  return FOwnCounted.back();
}

void TImportRun::MessageRead(const TSourceMessage& message) {
  if (FLedgerKey.empty()) return;
  const bool numbered = FChatFormat->MessagesNumbered;
  if (numbered) FNumberRead = std::max(FNumberRead, message.Order);
  if (!message.Counts || message.Forwarded || !IsOwnSender(message)) return;
  ++FOwnMessagesRead;
  TOwnCounted& own = FOwnCounted[FOwnIndex];
  const bool counted = (!numbered && own.Messages.CountedBefore(message.Identity)) || (own.UpTo && message.Order <= *own.UpTo);
  const bool before = counted && !FCountAgain;
  // An attachment or a sticker alone has no words.
  if (message.WideText != nullptr ? message.WideText->empty() : message.Text.empty()) return;
  ++(before ? FCountedBefore : FNewMessages);
  if (before) return;
  if (message.WideText != nullptr) return CountImportedText(*message.WideText, FChatKey, FChatProtocol, message.Written);
  CountChatText(message.Text, message.Written);
}

void TImportRun::ChatFinished(const TSourceChat& chat) {
  FNotUtf8Messages += static_cast<int64_t>(chat.MessagesNotUtf8);
  FCutMessages += static_cast<int64_t>(chat.MessagesCut);
  FinishChatLine(u"OkImp");
  // The chat's older record is within the senders' own once the chat was read whole.
  if (!FChatFormat->MessagesNumbered && FChatCountedUpTo && !FOwnCounted.empty()) CountedLedger().Erase(FLedgerKey);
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
