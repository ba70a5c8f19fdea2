// Taking back the last import.
#include "plugin/import/last_import_undo.h"

#include <stdexcept>

#include "platform/utf.h"
#include "plugin/common/texts.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/protocols.h"
#include "plugin/store/word_store.h"

namespace lexovar {

namespace {

[[noreturn]] void Refuse(const TTranslate& translate, std::u16string_view id) {
  throw std::runtime_error(Utf16ToUtf8(translate(id)));
}

bool StillHoldsWhatWasAdded(const TLastImport& record) {
  for (const TLastImport::TAccountWords& account : record.Accounts) {
    const WordTable* table = FindAccount(account.Protocol, account.Account);
    for (const auto& [word, added] : account.Added) {
      const int32_t* count = table ? table->Find(word) : nullptr;
      if (count == nullptr || *count < added) return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::u16string> TakeBackLastImport(const TTranslate& translate) {
  TLastImport& record = LastImport();
  if (record.Empty()) Refuse(translate, u"NothingToUndoImp");
  if (!StillHoldsWhatWasAdded(record)) Refuse(translate, u"UndoChangedImp");
  std::vector<std::u16string> lines{FormatText(translate(u"UndoneImp"), {Utf8ToUtf16Replacing(record.Source)})};
  for (const TLastImport::TAccountWords& account : record.Accounts) {
    WordTable& table = EnsureAccount(account.Protocol, account.Account);
    int64_t words = 0;
    for (const auto& [word, added] : account.Added) {
      const int32_t left = *table.Find(word) - added;
      if (left == 0) table.Remove(word);
      else table.Set(word, left);
      words += added;
    }
    lines.push_back(FormatText(translate(u"UndoneWordsImp"), {ProtocolName(account.Protocol), account.Account, IntToText(words)}));
  }
  for (const auto& [key, value] : record.LedgerBefore) {
    if (value) CountedLedger().Set(key, *value);
    else CountedLedger().Erase(key);
  }
  if (!record.LedgerBefore.empty()) {
    lines.push_back(FormatText(translate(u"UndoneLedgerImp"), {IntToText(static_cast<int64_t>(record.LedgerBefore.size()))}));
  }
  record = {};
  record.Unsaved = true;
  return lines;
}

}  // namespace lexovar
