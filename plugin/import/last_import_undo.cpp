// Taking back the last import.
#include "plugin/import/last_import_undo.h"

#include <stdexcept>

#include "platform/utf.h"
#include "plugin/common/texts.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/import_claim.h"
#include "plugin/store/protocols.h"
#include "plugin/store/word_store.h"
#include "plugin/timeline/pending_timeline.h"

namespace lexovar {

namespace {

[[noreturn]] void Refuse(const TTranslate& translate, std::u16string_view id) {
  throw std::runtime_error(Utf16ToUtf8(translate(id)));
}

bool StillHoldsWhatWasAdded(const TLastImport& record) {
  for (const TLastImport::TAccountWords& account : record.Accounts) {
    const WordTable* table = FindAccount(account.Protocol, account.Account);
    for (const TLastImport::TAddedWord& added : account.Added) {
      const int32_t* count = table ? table->Find(added.Word) : nullptr;
      if (count == nullptr || *count < added.Count) return false;
    }
  }
  return true;
}

// The dated counts leave their days at the next save; `_total`'s follow from the accounts'.
void TakeBackFromTimeline(const TLastImport::TAccountWords& account) {
  if (account.Protocol == 0 && account.Account == TotalAccount) return;
  TPendingDays& days = PendingTimeline().AccountDays(account.Protocol, account.Account);
  for (const TLastImport::TAddedWord& added : account.Added)
    for (const auto& [day, count] : added.Days) days.Add(added.Word, day, -count);
  for (const auto& [hour, messages] : account.MessagesByHour) days.Messages[hour] -= messages;
}

}  // namespace

std::vector<std::u16string> TakeBackLastImport(const std::string& pluginFolder, const TTranslate& translate) {
  // Under the import claim, as an import: an undo between another program's saves would take back
  // part of its import, which it then reports as counted and leaves without a record.
  if (!ClaimProfileForImport(pluginFolder)) Refuse(translate, u"UndoElsewhereImp");
  ImportRunEnded();
  TLastImport& record = LastImport();
  if (record.Empty()) Refuse(translate, u"NothingToUndoImp");
  // A record whose words cannot be read (logged) can take nothing back, as a damaged record.
  if (!record.ReadWords()) {
    NoteImportWordsFileLeft(record.WordsPath);
    record = {};
    record.Unsaved = true;
    Refuse(translate, u"UndoWordsLostImp");
  }
  if (!StillHoldsWhatWasAdded(record)) Refuse(translate, u"UndoChangedImp");
  std::vector<std::u16string> lines{FormatText(translate(u"UndoneImp"), {Utf8ToUtf16Replacing(record.Source)})};
  for (const TLastImport::TAccountWords& account : record.Accounts) {
    if (account.Added.empty()) {
      // Dated messages without a counted word: only the timeline holds them.
      TakeBackFromTimeline(account);
      continue;
    }
    WordTable& table = EnsureAccount(account.Protocol, account.Account);
    int64_t words = 0;
    for (const TLastImport::TAddedWord& added : account.Added) {
      const int32_t left = *table.Find(added.Word) - added.Count;
      if (left == 0) table.Remove(added.Word);
      else table.Set(added.Word, left);
      words += added.Count;
    }
    TakeBackFromTimeline(account);
    lines.push_back(FormatText(translate(u"UndoneWordsImp"), {ProtocolName(account.Protocol), account.Account, IntToText(words)}));
  }
  for (const auto& [key, value] : record.LedgerBefore) {
    if (value) CountedLedger().Set(key, *value);
    else CountedLedger().Erase(key);
  }
  if (!record.LedgerBefore.empty()) {
    lines.push_back(FormatText(translate(u"UndoneLedgerImp"), {IntToText(static_cast<int64_t>(record.LedgerBefore.size()))}));
  }
  NoteImportWordsFileLeft(record.WordsPath);
  record = {};
  record.Unsaved = true;
  return lines;
}

}  // namespace lexovar
