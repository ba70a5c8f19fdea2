// One import run over a chosen folder.
#include "plugin/import/import_run.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "platform/ansi_codepage.h"
#include "platform/content_digest.h"
#include "platform/files.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/engine/text_cleaner.h"
#include "plugin/engine/word_counting.h"
#include "plugin/import/import_source_kind.h"
#include "plugin/import/protocol_from_file_name.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/import_claim.h"
#include "plugin/store/protocols.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"
#include "plugin/timeline/pending_timeline.h"

namespace lexovar {

namespace {

constexpr std::u16string_view FileLineDots = u".......";

// File names are UTF-8 on disk; a name that is not shows as code-page text rather than nothing.
std::u16string NameText(std::string_view name) {
  std::optional<std::u16string> text = Utf8ToUtf16(name);
  return text ? std::move(*text) : FromAnsi(name);
}

std::string_view WithoutFolder(std::string_view entry) { return entry.substr(entry.rfind('/') + 1); }

uint64_t OpenableFileSize(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) throw std::runtime_error("Cannot open file \"" + path + "\"");
  return static_cast<uint64_t>(file.tellg());
}

// Writes what was read of a file to the ledger however its reading ends; meanwhile `beingCounted`
// tells a save what to write.
class TRecordAtExit {
 public:
  TRecordAtExit(const TCountedFile& file, TEarlierCount earlier, std::optional<TEarlierCount>& beingCounted)
      : FFile(file), FEarlier(earlier), FBeingCounted(beingCounted) {
    FBeingCounted = FEarlier;
  }
  ~TRecordAtExit() {
    FBeingCounted.reset();
    FFile.Record(FEarlier);
  }

 private:
  const TCountedFile& FFile;
  TEarlierCount FEarlier;
  std::optional<TEarlierCount>& FBeingCounted;
};

}  // namespace

TImportRun::TImportRun(TTranslate onTranslate, TCountingCallbacks counting, IImportView& view, uint8_t source,
                       std::string pluginFolder)
    : FOnTranslate(std::move(onTranslate)),
      FView(view),
      FCounting(std::move(counting)),
      FSource(source),
      FPluginFolder(std::move(pluginFolder)) {}

void TImportRun::SetDirectory(const std::string& folder) {
  FChosenPath = folder;
  FDirectory = folder;
  FSingleFile = FileExists(folder);
  if (FSingleFile) FDirectory = FolderOf(folder);
  if (FSingleFile) FFiles = {folder.substr(FDirectory.size())};
  if (!FSingleFile && !FDirectory.ends_with('/')) FDirectory += '/';
}

void TImportRun::Run() {
  FDamagedFiles = 0;
  // A pipe or a device would hold the run, and the profile's import claim with it, for ever.
  FPathUnusable = UnusablePathTextId(FChosenPath).has_value();
  if (FPathUnusable) {
    FAddedSomething = false;
    const std::u16string line = FormatText(FOnTranslate(*UnusablePathTextId(FChosenPath)), {NameText(FChosenPath)});
    FView.AddLogLine(line);
    FView.FinishLogLine(u"", line);
    return;
  }
  FRefused = !ClaimProfileForImport(FPluginFolder);
  if (FRefused) {
    FAddedSomething = false;
    const std::u16string line = FOnTranslate(u"ImportElsewhereImp");
    FView.AddLogLine(line);
    FView.FinishLogLine(u"", line);
    return;
  }
  FLedgerBefore.clear();
  CountedLedger().NoteEarlierValuesIn(&FLedgerBefore);
  // Under the claim no other program's import writes a words file: one nothing names is a killed import's.
  RemoveStrayImportWordsFiles(FPluginFolder);
  FAddedWords = std::make_unique<TImportWordsFile>(BaseFolder(FPluginFolder));
  FAddedSomething = false;
  CountedLedger().SetBeforeSave([this] {
    RecordChatLedger(false);
    if (FFileBeingCounted) FCountedFile.Record(*FFileBeingCounted);
    UpdateLastImport();
  });
  struct TStopBeforeSave {
    TImportRun& Run;
    ~TStopBeforeSave() {
      ImportRunEnded();
      CountedLedger().SetBeforeSave({});
      CountedLedger().NoteEarlierValuesIn(nullptr);
      Run.UpdateLastImport();
    }
  } stopBeforeSave{*this};
  const TSmileyCodesHeld smileyCodesHeld;
  if (FSource == HistoryFilesSource) ImportHistoryFiles();
  if (FSource == TextHistoriesSource) ImportTextFiles();
  const TChatSourceFormat* format = ChatSourceFormatOf(FSource);
  if (format != nullptr) ImportChatSource(*format);
}

void TImportRun::Cancel() {
  FCancelled = true;
  FDecoderLibrary.Release();
}

void TImportRun::ListFiles(std::string_view mask) {
  if (FSingleFile) return;
  FFiles = lexovar::ListFiles(FDirectory, mask);
  FArchiveDirectory = FDirectory + std::string(ArchiveFolderName);
  if (mask != "*.ysv" || !DirectoryExists(FArchiveDirectory)) return;
  for (const std::string& name : lexovar::ListFiles(FArchiveDirectory, "*.ahf")) {
    FFiles.push_back(std::string(ArchiveFolderName) + name);
  }
}

uint64_t TImportRun::MeasureFiles(const std::function<uint64_t(const std::string& path)>& measure) {
  FFileMeasures.clear();
  uint64_t total = 0;
  for (const std::string& entry : FFiles) {
    FFileMeasures.push_back(measure(FDirectory + entry));
    total += FFileMeasures.back();
    if (!LetMessagesRun(false)) break;
  }
  return total;
}

uint64_t TImportRun::MeasureTotalBytes() { return MeasureFiles(OpenableFileSize); }

uint64_t TImportRun::CountTextLines() {
  // A cancel while one large file is counted leaves its count short; the measuring stops after it.
  return MeasureFiles([this](const std::string& path) { return TextHistoryFile(path).CountLines().value_or(0); });
}

TTextHistoryFile TImportRun::TextHistoryFile(const std::string& path) {
  return TTextHistoryFile(path, [this] { return LetMessagesRun(false); });
}

void TImportRun::ImportHistoryFiles() {
  ListFiles("*.ysv");
  const std::string libraryPath = FPluginFolder + std::string(DecoderLibraryName);
  if (!FDecoderLibrary.Load(libraryPath)) return ReportDecoderMissing(libraryPath);
  struct TReleaseAtExit {
    TDecoderLibrary& Library;
    ~TReleaseAtExit() { Library.Release(); }
  } releaseAtExit{FDecoderLibrary};
  FTotal = MeasureTotalBytes();
  if (!ImportFiles([this](const std::string& path, const std::string& entry) { return ReadHistoryEntry(path, entry); })) return;
  FDecoderLibrary.Release();
  Finish();
}

void TImportRun::ImportTextFiles() {
  ListFiles("*.txt");
  FTotal = CountTextLines();
  if (!ImportFiles([this](const std::string& path, const std::string& entry) { return ReadTextEntry(path, entry); })) return;
  Finish();
}

bool TImportRun::ImportFiles(const TReadFile& readFile) {
  for (size_t index = 0; index < FFiles.size(); ++index) {
    if (!ImportFile(index, readFile)) return false;
  }
  return !FCancelled;
}

bool TImportRun::ImportFile(size_t index, const TReadFile& readFile) {
  const std::string& entry = FFiles[index];
  const std::string path = FDirectory + entry;
  ResetLineTallies();
  FDoneInFile = 0;
  FRewritten = false;
  FLogLine.clear();
  if (FCancelled) return false;
  FFileMeasure = FFileMeasures[index];
  bool failed = false;
  try {
    FView.ShowPath(NameText(path));
    StartFileLine(entry);
    if (!LetMessagesRun(true) || !readFile(path, entry)) return false;
    FinishFileLine(u"OkImp");
    AddFileNotes();
  } catch (const std::exception& failure) {
    if (FCancelled) return false;
    if (FLogLine.empty()) StartFileLine(entry);
    FinishFileLine(u"CorruptImp");
    AddFileNotes();
    ReportErrorQuietly(path + ": " + failure.what());
    ++FDamagedFiles;
    failed = true;
  }
  FDoneBeforeFile += FFileMeasure;
  ShowDone(FDoneBeforeFile);
  return !failed || LetMessagesRun(true);
}

bool TImportRun::ReadHistoryEntry(const std::string& path, const std::string& entry) {
  FHistoryProtocol = ProtocolFromFileName(NameText(WithoutFolder(entry)));
  // Opened even when it is not read, so that a file that cannot be opened is reported as damaged.
  std::optional<TFileByteSource> source(std::in_place, path);
  if (FHistoryProtocol == 0) return true;
  // Each reading after the first opens the file afresh.
  bool opened = true;
  const auto read = [&] {
    if (!opened) source.emplace(path);
    opened = false;
    return ReadHistoryFile(*source, FHistoryProtocol, *this);
  };
  FCountedFile = TCountedFile();  // named by HeaderRead
  if (!CheckEarlierCount(read)) return false;
  FCountedFile = TCountedFile();
  // Every record read has been counted (or was before), whatever ends the reading.
  const TRecordAtExit recordAtExit(FCountedFile, {FSkipItems, false, FSkipLines}, FFileBeingCounted);
  return read();
}

bool TImportRun::ReadTextEntry(const std::string& path, const std::string& entry) {
  const TTextHistoryFile file = TextHistoryFile(path);
  // A file counted before under another name keeps that name, so its account and its ledger's
  // record are found again.
  const TLineWalk walk = [&file](const TOnLine& onLine) { return file.WalkLines(onLine); };
  const std::optional<uint64_t> firstOwnBlock = FirstOwnBlockDigest(walk);
  const std::string nameKey = firstOwnBlock ? "text-name " + TContentDigest::HexText(*firstOwnBlock) : std::string();
  const std::optional<std::string_view> earlierName = firstOwnBlock ? CountedLedger().Find(nameKey) : std::nullopt;
  const std::optional<std::u16string> knownName = earlierName ? Utf8ToUtf16(*earlierName) : std::nullopt;
  const std::u16string baseName = knownName && !knownName->empty() ? *knownName : NameText(BaseNameWithoutExtension(entry));
  if (firstOwnBlock && !knownName) CountedLedger().Set(nameKey, Utf16ToUtf8(baseName));
  const auto read = [&] {
    FLinesInFile = 0;
    return ReadTextHistory(walk, baseName, *this);
  };
  const std::string ledgerName = "text " + Utf16ToUtf8(baseName);
  FLiveStartLooked = false;
  FCountedFile = TCountedFile(ledgerName);
  if (!CheckEarlierCount(read)) return false;
  if (FCheckReadWhole && FSkipItems == FCountedFile.Items()) {
    // The check read the whole file and every own block was counted before: counting would only
    // read it again.
    FCountedBefore = static_cast<int64_t>(FSkipItems);
    return true;
  }
  FCountedFile = TCountedFile(ledgerName);
  // A block cut short by a cancel or a fault is recorded with the lines counted of it, which the
  // next import then skips.
  const TRecordAtExit recordAtExit(FCountedFile, {FSkipItems, false, FSkipLines}, FFileBeingCounted);
  if (!read()) return false;
  FCountedFile.EndItem();
  return true;
}

bool TImportRun::CheckEarlierCount(const std::function<bool()>& read) {
  FSkipItems = 0;
  FSkipLines = 0;
  FRewritten = false;
  FCheckReadWhole = false;
  if (FCountAgain) return true;
  FEarlier.reset();
  FChecking = true;
  try {
    FCheckReadWhole = read();
  } catch (const std::exception&) {
    // Damaged before the end of what was counted: the file has changed. Counting reports the fault.
  }
  FChecking = false;
  if (FCancelled) return false;
  if (!FEarlier) {
    FCountedFile.EndItem();
    FEarlier = FCountedFile.Settle(true);
  }
  FSkipItems = FEarlier->Skip;
  FSkipLines = FEarlier->SkipLines;
  FRewritten = FEarlier->Rewritten;
  return true;
}

bool TImportRun::GoOnChecking() {
  if (!FEarlier) FEarlier = FCountedFile.Settle(false);
  return !FEarlier && LetMessagesRun(false);
}

bool TImportRun::IsNewItem(bool fresh) {
  ++(fresh ? FNewMessages : FCountedBefore);
  return fresh;
}

bool TImportRun::CountedLive(std::u16string_view header, std::u16string_view accountKey) {
  if (FCountAgain) return false;
  // The account changes only at a contact's header: most blocks ask for the one asked before.
  if (!FLiveStartLooked || accountKey != FLiveStartAccount) {
    FLiveStartLooked = true;
    FLiveStartAccount = accountKey;
    FLiveStart = CountedLedger().LiveCountingStart(TextHistoryProtocol, StripFileNameChars(accountKey));
  }
  if (!FLiveStart) return false;
  const std::optional<TLocalStamp> written = TextHistoryHeaderTime(header);
  return written && *written >= *FLiveStart;
}

void TImportRun::AddFileNotes() {
  if (FCountAgain) return;
  if (FRewritten) AddNoteLine(u"RewrittenImp", {});
  AddNoteLine(u"MessagesImp", {IntToText(FNewMessages), IntToText(FCountedBefore)});
}

void TImportRun::ResetLineTallies() {
  FWordCount = 0;
  FNewWordCount = 0;
  FNewMessages = 0;
  FCountedBefore = 0;
}

void TImportRun::StartFileLine(const std::string& entry) {
  FLogLine = NameText(entry) + std::u16string(FileLineDots);
  FView.AddLogLine(FLogLine);
}

void TImportRun::FinishFileLine(const char16_t* stringId) {
  const std::u16string ending = FormatText(
      FOnTranslate(stringId), {IntToText(FWordCount), IntToText(FNewWordCount)});
  FLogLine += ending;
  FView.FinishLogLine(ending, FLogLine);
}

void TImportRun::ReportDecoderMissing(const std::string& libraryPath) {
  const std::u16string text = FormatText(FOnTranslate(u"FileNotFound"), {NameText(libraryPath)});
  ReportErrorQuietly(text);
  FView.ShowPath(FOnTranslate(u"Finished"));
  FView.ShowDecoderMissing(text);
  FFiles.clear();
  FDecoderMissing = true;
}

void TImportRun::Finish() {
  if (FCancelled) return;
  if (FDamagedFiles > 0) AddNoteLine(u"ReadInPartImp", {IntToText(static_cast<int64_t>(FDamagedFiles))});
  const std::u16string finished = FOnTranslate(u"Finished");
  FView.ShowPath(finished);
  FView.AddLogLine(finished);
  FView.FinishLogLine(u"", finished);
  FShownProgress = ProgressMax;
  FView.ShowProgress(ProgressMax);
  FFiles.clear();
}

void TImportRun::AddSkippedNotes() {
  for (const auto& [text, stringId] : NotesOnNothingFound(FChosenPath)) {
    AddNoteLine(std::u16string(stringId).c_str(), {NameText(text)});
  }
}

void TImportRun::ShowDone(uint64_t done) {
  const int position =
      FTotal == 0 ? 0 : static_cast<int>(std::lround(ProgressMax * (static_cast<double>(done) / static_cast<double>(FTotal))));
  if (position == FShownProgress) return;
  FShownProgress = position;
  FView.ShowProgress(position);
}

void TImportRun::ShowDoneInFile(uint64_t doneInFile) {
  FDoneInFile = std::max(FDoneInFile, std::min(doneInFile, FFileMeasure));
  ShowDone(FDoneBeforeFile + FDoneInFile);
}

bool TImportRun::LetMessagesRun(bool now) {
  // Reading the clock costs more than counting a short line: between two pumps it is read at
  // every few calls only. The cancel flag is looked at in every call.
  constexpr int CallsPerClockReading = 16;
  // With a timeline, the dated counts handed over wait in memory for a save: a long import saves
  // when they are many, here where a save may come (an automatic save comes here too).
  if (FDatedSinceSave >= MostDatedBetweenSaves && PendingTimeline().Noting() && StoreSaveCompanion() != nullptr) {
    SaveStores(FPluginFolder);
  }
  if (!now && FPumpInterval.count() > 0 && ++FCallsSinceClockReading < CallsPerClockReading) return !FCancelled;
  FCallsSinceClockReading = 0;
  const auto time = std::chrono::steady_clock::now();
  if (now || time - FLastPump >= FPumpInterval) {
    FView.LetMessagesRun();
    FLastPump = std::chrono::steady_clock::now();
  }
  return !FCancelled;
}

void TImportRun::CountOwnMessage(std::string_view encodedText, std::u16string_view accountKey, uint8_t protocol) {
  // The records before this one are those begun in the file so far.
  if (FChecking || !IsNewItem(FCountedFile.Items() >= FSkipItems)) return;
  std::u16string text = FDecoderLibrary.DecodeMessageText(encodedText);
  CountImportedText(text, accountKey, protocol);
}

void TImportRun::CountImportedText(std::u16string& text, std::u16string_view accountKey, uint8_t protocol,
                                   std::optional<TLocalStamp> written) {
  lexovar::CountImportedTextInPlace(text, accountKey, protocol, FCounting.OnCleanText, FCounting.OnFilterWord,
                                    FWordCount, FNewWordCount,
                                    written ? std::optional(WallClockOfStamp(*written)) : std::nullopt, &FCountedWords);
}

void TImportRun::KeepCountedWords(const TCountedWordsTally::TAccounts& accounts) {
  if (!FAddedWords) return;  // counted only by a run
  for (const auto& [account, counts] : accounts) {
    FAddedWords->Account(account.first, account.second, counts.Dated.Messages);
    const auto& undated = counts.Undated.Words();
    for (const auto& word : counts.Dated.Counts.Words()) {
      FDatedSinceSave += word.Days.size();
      int64_t count = 0;
      for (const auto& [day, dayCount] : word.Days) count += dayCount;
      FAddedWords->Word(PendingWords().Word(word.WordId), count, word.Days);
    }
    for (const auto& word : undated) FAddedWords->Word(PendingWords().Word(word.WordId), word.Days.front().second, {});
  }
}

void TImportRun::UpdateLastImport() {
  // What was counted so far goes to the words file, and to the system with the save's flush.
  FCountedWords.HandOver();
  FDatedSinceSave = 0;
  if (!FAddedWords) return;
  TLastImport record;
  record.WordsUnwritten = !FAddedWords->Flush();
  record.Source = FChosenPath;
  if (FAddedWords->HasWords()) {
    record.WordsPath = FAddedWords->Path();
    record.WordsBytes = FAddedWords->Bytes();
  }
  for (const auto& [key, earlier] : FLedgerBefore) {
    if (CountedLedger().Find(key) != earlier) record.LedgerBefore.emplace_back(key, earlier);
  }
  // A run that changed nothing (it asked who the user is, or found nothing new) leaves the last
  // import as it was.
  if (record.Empty() && !record.WordsUnwritten) return;
  record.Unsaved = true;
  if (LastImport().WordsPath != record.WordsPath) NoteImportWordsFileLeft(LastImport().WordsPath);
  LastImport() = std::move(record);
  FAddedSomething = true;
}

void TImportRun::HeaderRead(std::u16string_view accountKey) {
  FCountedFile = TCountedFile("history " + std::to_string(FHistoryProtocol) + " " + Utf16ToUtf8(accountKey));
}

bool TImportRun::RecordRead(uint64_t position, std::string_view record) {
  FCountedFile.AddItem(record);
  ShowDoneInFile(position);
  if (FChecking) return GoOnChecking();
  return LetMessagesRun(false);
}

void TImportRun::OwnBlockStarted(std::u16string_view header, std::u16string_view accountKey) {
  FCountedFile.BeginItem();
  // The block's account is part of it: the same words said to someone else are another block.
  FCountedFile.Add(accountKey);
  FCountedFile.Add(u"\n");
  FCountedFile.Add(header);
  FBlockWritten = TextHistoryHeaderTime(header);
  // While checking, LineRead settles at this header line and stops there when it can.
  if (FChecking) return;
  FCountingBlock = IsNewItem(FCountedFile.Items() - 1 >= FSkipItems && !CountedLive(header, accountKey));
}

void TImportRun::CountOwnLine(std::u16string& line, std::u16string_view accountKey) {
  FCountedFile.AddLine(line);
  if (FChecking || !FCountingBlock) return;
  // The first lines of the block that an earlier import cut short were counted by it.
  if (FCountedFile.Items() - 1 == FSkipItems && FCountedFile.OpenItemLines() <= FSkipLines) return;
  CountImportedText(line, accountKey, TextHistoryProtocol, FBlockWritten);
}

bool TImportRun::LineRead() {
  ShowDoneInFile(++FLinesInFile);
  if (FChecking) return GoOnChecking();
  return LetMessagesRun(false);
}

}  // namespace lexovar
