// One import run over a chosen folder: the history files ("*.ysv", then "Archive/*.ahf") with
// the decoder library, the text histories ("*.txt"), Telegram exports ("result.json") or WhatsApp
// chats ("*.txt", "*.zip"); the two exports may also be one file. Files are handled one at a time, each
// ending in a log line; the words go to the in-memory word store. The run is cooperative: it
// lets the window's messages run every few milliseconds and stops at once when cancelled.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/chat_sources/chat_source_formats.h"
#include "plugin/chat_sources/counted_messages.h"
#include "plugin/chat_sources/whatsapp_chat_reader.h"
#include "plugin/engine/word_counting.h"
#include "plugin/import/counted_file.h"
#include "plugin/import/decoder_library.h"
#include "plugin/import/history_file_reader.h"
#include "plugin/import/import_view.h"
#include "plugin/import/text_history_reader.h"
#include "plugin/store/counted_ledger.h"

namespace lexovar {

inline constexpr int ProgressMax = 500;
inline constexpr std::string_view ArchiveFolderName = "Archive/";
inline constexpr std::string_view DecoderLibraryName = "ysv.so";

using TTranslate = std::function<std::u16string(std::u16string_view)>;

// The plug-in's message-text cleaning and word filter, which the import's counting applies.
struct TCountingCallbacks {
  std::function<void(std::u16string&)> OnCleanText;
  std::function<bool(std::u16string_view)> OnFilterWord;  // true drops the token
};

// A sender of a chat export and how many messages they wrote.
using TSenderCounts = std::vector<std::pair<std::u16string, uint64_t>>;
void SortMostFirst(TSenderCounts& senders);
// Whether a sender (name, id) is the user chosen as `chosen`: their name, their id, or "Name [id]"
// as the list of senders shows them.
bool IsChosenSender(std::string_view chosen, std::string_view name, std::string_view id);

// What an earlier import counted of one of the user's senders in a chat, under its ledger key: the
// messages by their identities, or, where the format numbers them, the last number counted.
struct TOwnCounted {
  std::string Key;
  TCountedMessages Messages;
  std::optional<int64_t> UpTo;
};

// What the first pass over a chat source's file learns of one chat: the chat as the file tells
// it, its senders (by id: name, messages), and what was counted before of each of the user's ids
// found again in the file.
struct TSurveyedChat {
  TSourceChat Chat;
  std::map<std::string, std::pair<std::string, uint64_t>, std::less<>> Senders;
  std::vector<TOwnCounted> Own;
};

class TImportRun final : private IHistoryFileSink,
                         private ITextHistorySink,
                         private IChatSourceSink {
 public:
  TImportRun(TTranslate onTranslate, TCountingCallbacks counting, IImportView& view, uint8_t source,
             std::string pluginFolder);

  // FDirectory: the folder with a "/" added unless it ends in one. A file (an export, one history
  // file or text history) is taken alone, FDirectory then being its folder.
  void SetDirectory(const std::string& folder);
  // The user's name (or Telegram id "user123") as the chat exports write it, for exports that do
  // not say whose they are; several names (one who renamed themselves) are one per line.
  void SetChosenUser(std::u16string_view names);
  // Counts messages again even where the ledger says they were counted (the run then logs no
  // tally of new and earlier messages for history files and text histories, as before the ledger).
  void SetCountAgain(bool countAgain) { FCountAgain = countAgain; }
  // After a run that stopped because the user must be chosen: the senders, most messages first.
  bool NeedsChosenUser() const { return !FSendersToChoose.empty(); }
  const TSenderCounts& SendersToChoose() const { return FSendersToChoose; }
  const std::string& Directory() const { return FDirectory; }
  uint8_t Source() const { return FSource; }
  // Imports every file of the folder for FSource (any other source does nothing). Throws, before
  // any file is handled, when a listed file cannot be opened while the total is measured.
  void Run();
  // Stops the run at its next check and releases the decoder library.
  void Cancel();
  bool Cancelled() const { return FCancelled; }
  bool DecoderMissing() const { return FDecoderMissing; }
  // A chat export run that could read no file (none was an export, or there was none).
  bool NothingRead() const { return FNothingRead; }
  // Another program was importing into the profile, or had not saved its import: nothing was read.
  bool Refused() const { return FRefused; }
  // The chosen path does not exist or is a pipe, device or socket: the run refused it at once.
  bool PathUnusable() const { return FPathUnusable; }
  // Files of the run that were damaged and read up to the damage only: the run was not whole.
  uint64_t DamagedFiles() const { return FDamagedFiles; }
  // Words counted in the current (or last) file, and those of them new to their account.
  int64_t WordCount() const { return FWordCount; }
  int64_t NewWordCount() const { return FNewWordCount; }
  // How long the run works between two hand-overs to the message loop (0: at every record or line).
  void SetPumpInterval(std::chrono::milliseconds interval) { FPumpInterval = interval; }
  // The last run added counts or ledger entries: it is the import that can be taken back.
  bool AddedSomething() const { return FAddedSomething; }
  const std::string& PluginFolder() const { return FPluginFolder; }

 private:
  void ImportHistoryFiles();
  void ImportTextFiles();
  class TChatSourceSurvey;
  // What a chat fills: its name in the log, its account and protocol.
  struct TChatAccount {
    std::string Name;
    std::u16string Key;
    uint8_t Protocol = 0;
  };

  // The chat exports, through their readers: one log line per chat, each chat's account chosen
  // from its export. Each file is read twice, first to know its chats, their senders and what was
  // counted before, then to count (once when there is nothing to know: chats told at their start,
  // nothing of the format counted before or messages numbered).
  void ImportChatSource(const TChatSourceFormat& format);
  bool ReadChatSourceFile(const TChatSourceFormat& format, const std::string& path);
  // Before anything is counted, when the user is not sure: whether they wrote in any file; else
  // they are asked, with every file's senders. False when cancelled or asked.
  bool CheckChosenUserWrote(const TChatSourceFormat& format);
  TOwnCounted& OwnCountedOf(std::string_view senderId);
  // Whether the message is the user's; their entry in FOwnCounted is then FOwnIndex.
  bool IsOwnSender(const TSourceMessage& message);
  // The account a chat fills, from what the export tells of it (and its senders, when surveyed);
  // the chat's ledger key.
  TChatAccount AccountOf(const TSourceChat& told, const TSurveyedChat* surveyed) const;
  std::string LedgerKeyOf(const TSourceChat& chat) const;
  // Whether a sender id is one of the user's as chosen ("user6", "Alex [user6]").
  bool ChosenById(std::string_view id) const;
  // What an older ledger kept of the whole chat being read, a numbered format's last number counted.
  std::optional<int64_t> CountedInChatBefore() const;
  // The files of the folder that `masks` match, and those below it (to `depth` levels) that
  // `belowMasks` match.
  void ListExportFiles(const std::vector<std::string_view>& masks, const std::vector<std::string_view>& belowMasks,
                       int depth = 3);
  // Reads one export file; a damaged one ends its open chat line (or a line of its own) as
  // damaged, with the reason on a line below, and the run goes on. False when cancelled.
  bool ImportExportFile(size_t index, const std::function<bool(const std::string& path)>& readFile);
  void AskForChosenUser(const TSenderCounts& senders);
  // Ends a chat export run, saying so when no file could be read.
  void FinishChatRun();
  // Below a line saying the chosen path holds nothing to import: hints, and what was skipped.
  void AddSkippedNotes();
  void StartChatLine(const std::string& name);
  void FinishChatLine(const char16_t* stringId);
  void AddNoteLine(const char16_t* stringId, std::initializer_list<std::u16string_view> values);
  bool IsChosenUser(std::string_view name, std::string_view id) const;
  // Writes the chat's last read position to the ledger (after every chat, fault or cancel);
  // `close`: the chat is done. Also called just before each save, so that the counts saved and
  // the ledger are always in step.
  void RecordChatLedger(bool close = true);
  // Resets the run's state for chat exports and takes the remembered user when none is chosen
  // (for this export, else the last one chosen for its kind).
  void StartChatRun();
  // The ledger keys that remember the chosen user: for this export, and for its kind.
  std::pair<std::string, std::string> RememberedUserKeys() const;
  void RememberChosenUser();
  void ListFiles(std::string_view mask);
  // Each file's size, or line count, for the progress; the sum is the run's total. Measuring
  // lets messages run between files (the text count reads every file), and stops on Cancel.
  uint64_t MeasureTotalBytes();
  uint64_t CountTextLines();
  uint64_t MeasureFiles(const std::function<uint64_t(const std::string& path)>& measure);
  // Loads and reads one listed file (path, entry); false when the run was cancelled.
  using TReadFile = std::function<bool(const std::string& path, const std::string& entry)>;
  // Every listed file in turn; false when the run was cancelled.
  bool ImportFiles(const TReadFile& readFile);
  // The steps every file goes through, ending in its log line; false when the run was cancelled.
  bool ImportFile(size_t index, const TReadFile& readFile);
  bool ReadHistoryEntry(const std::string& path, const std::string& entry);
  bool ReadTextEntry(const std::string& path, const std::string& entry);
  // Reads the file once without counting, as far as it takes to know what of it an earlier import
  // counted (FSkipItems, FRewritten); false when cancelled. Nothing is read with count-again.
  bool CheckEarlierCount(const std::function<bool()>& read);
  // During that check, after each record or line: settles when it can; true while reading must go on.
  bool GoOnChecking();
  // Tallies an own record or block as new or counted before; true when it is to be counted.
  bool IsNewItem(bool fresh);
  // An own block of a text history written since live counting of its account began.
  bool CountedLive(std::u16string_view header, std::u16string_view accountKey);
  void AddFileNotes();
  // The file read in blocks, with the message loop's turn and the cancel check between blocks.
  TTextHistoryFile TextHistoryFile(const std::string& path);
  // The words and messages that a file's or a chat's log line reports, from zero.
  void ResetLineTallies();
  void StartFileLine(const std::string& entry);
  void ReportDecoderMissing(const std::string& libraryPath);
  void Finish();
  void FinishFileLine(const char16_t* stringId);
  // `written`: the message's local date and time, YYYYMMDDhhmmss, when the source gives one.
  void CountImportedText(std::u16string& text, std::u16string_view accountKey, uint8_t protocol,
                         std::optional<TLocalStamp> written = std::nullopt);
  // Makes what this run added, counts and ledger, the last import that can be taken back.
  void UpdateLastImport();
  // Appends what the tally hands over to the run's words file.
  void KeepCountedWords(const TCountedWordsTally::TAccounts& accounts);
  void ShowDone(uint64_t done);
  // How far the current file has been read, in bytes or lines. The check pass moves the bar; the
  // counting pass, which reads the file again from its start, moves it only past where the check
  // stopped. Capped at the file's measure, so that a file grown since it was measured does not
  // push the bar into the next file's share.
  void ShowDoneInFile(uint64_t doneInFile);
  // Lets messages run when the interval has passed; false when the run is cancelled.
  bool LetMessagesRun(bool now);

  void CountOwnMessage(std::string_view encodedText, std::u16string_view accountKey, uint8_t protocol) override;
  void HeaderRead(std::u16string_view accountKey) override;
  bool RecordRead(uint64_t position, std::string_view record) override;
  void OwnBlockStarted(std::u16string_view header, std::u16string_view accountKey) override;
  void CountOwnLine(std::u16string& line, std::u16string_view accountKey) override;
  bool LineRead() override;
  bool Progress(uint64_t position) override;
  void ChatStarted(const TSourceChat& chat) override;
  void MessageRead(const TSourceMessage& message) override;
  void ChatFinished(const TSourceChat& chat) override;
  const TSourceChat* FirstReadingOf(std::string_view chatId) const override;
  std::span<const std::u16string> FollowedSenders() const override;
  bool NeedsWholeMessagesOf(std::string_view senderId, std::string_view senderName) const override;
  void CountChatText(std::string_view utf8Text, std::optional<TLocalStamp> written = std::nullopt);

  TTranslate FOnTranslate;
  IImportView& FView;
  TCountingCallbacks FCounting;
  uint8_t FSource;
  std::string FPluginFolder;
  std::string FDirectory;
  std::string FArchiveDirectory;
  bool FCancelled = false;
  bool FDecoderMissing = false;
  int64_t FWordCount = 0;
  int64_t FNewWordCount = 0;
  std::vector<std::string> FFiles;     // names relative to FDirectory
  std::vector<uint64_t> FFileMeasures;  // bytes or lines of each listed file
  TDecoderLibrary FDecoderLibrary;
  uint64_t FTotal = 0;
  uint64_t FDoneBeforeFile = 0;
  uint64_t FLinesInFile = 0;  // read in the current pass over the file
  uint64_t FDoneInFile = 0;   // the most of the file shown on the bar
  uint64_t FFileMeasure = 0;
  std::u16string FLogLine;
  int FShownProgress = -1;
  std::chrono::milliseconds FPumpInterval{15};
  std::chrono::steady_clock::time_point FLastPump{};
  int FCallsSinceClockReading = 0;
  bool FSingleFile = false;
  std::string FChosenPath;  // the file or folder as the user named it
  std::vector<std::u16string> FChosenUsers;
  std::vector<std::string> FChosenUsersUtf8;
  bool FChosenUserUnsure = false;  // taken from the kind's last choice, not yet seen in this export
  uint64_t FFilesRead = 0;  // chat export files read without a fault
  bool FRefused = false;
  bool FPathUnusable = false;
  uint64_t FDamagedFiles = 0;
  uint64_t FOwnMessagesRead = 0;  // the user's messages met by the counting in the run
  bool FNothingRead = false;
  TSenderCounts FSendersToChoose;
  std::string FOwnerId;                 // the user's sender id where the export says it
  std::u16string FChatKey;              // the account of the chat being read
  std::u16string FChatText;             // the message being counted (CountChatText)
  uint8_t FChatProtocol = 0;
  bool FChatOpen = false;
  int64_t FNotUtf8Messages = 0;
  int64_t FCutMessages = 0;  // longer than a chat message can be: counted up to the limit
  bool FCountAgain = false;
  std::string FLedgerKey;  // empty: no chat open in the ledger
  // What was counted of each of the user's senders in the chat being read; what an older ledger
  // kept of the whole chat (the last number, or time, counted); a numbered format's last number
  // read in the chat.
  std::vector<TOwnCounted> FOwnCounted;
  std::optional<int64_t> FChatCountedUpTo;
  int64_t FNumberRead = INT64_MIN;
  // The last two senders of the chat being read, and whether they are the user (their entry in
  // FOwnCounted); the entry of the user's sender of the last message.
  struct TRecentSender {
    bool Known = false;
    std::string Id, Name;
    bool Own = false;
    size_t OwnIndex = 0;
  };
  std::array<TRecentSender, 2> FRecentSenders;
  size_t FOwnIndex = 0;
  // The other formats: the one being read, and the chats of the file being read as its first pass
  // found them, by id.
  const TChatSourceFormat* FChatFormat = nullptr;
  std::map<std::string, TSurveyedChat, std::less<>> FSurveyedChats;
  // Files the check of who the user is read whole: their chats, for the counting (by path).
  std::map<std::string, std::map<std::string, TSurveyedChat, std::less<>>> FSurveyedFiles;
  size_t FFileIndex = 0;  // in FFiles, of the file being read
  int64_t FNewMessages = 0;
  int64_t FCountedBefore = 0;
  // History files and text histories: what was read of the file, and what to skip of it.
  uint8_t FHistoryProtocol = 0;
  TCountedFile FCountedFile;
  bool FChecking = false;
  bool FCheckReadWhole = false;  // the check went to the file's end
  std::optional<TEarlierCount> FEarlier;
  uint64_t FSkipItems = 0;
  uint64_t FSkipLines = 0;  // of the item after those skipped
  bool FRewritten = false;
  // While a history file or text history is counted: what its ledger record must not fall short of.
  std::optional<TEarlierCount> FFileBeingCounted;
  // What the run added, so that it can be taken back: the words it counted in each account (in
  // its words file, the tally holding the latest), and the ledger's values as they were before
  // the run's first change of each.
  std::unique_ptr<TImportWordsFile> FAddedWords;
  // Dated (word, day) places handed to the pending timeline since the last save: about 30 MB.
  static constexpr size_t MostDatedBetweenSaves = size_t{1} << 20;
  size_t FDatedSinceSave = 0;
  TCountedWordsTally FCountedWords{[this](const TCountedWordsTally::TAccounts& accounts) { KeepCountedWords(accounts); }};
  TCountedLedger::TEarlierValues FLedgerBefore;
  bool FAddedSomething = false;
  bool FCountingBlock = false;
  bool FLiveStartLooked = false;         // FLiveStart holds the ledger's answer for FLiveStartAccount
  std::u16string FLiveStartAccount;
  std::optional<TLocalStamp> FLiveStart;
  // When the own block being read was written.
  std::optional<TLocalStamp> FBlockWritten;
};

}  // namespace lexovar
