// What imports have counted, so that no import counts a message twice: one text value per key
// (a Telegram chat's last message id, a WhatsApp chat's last message time, the user chosen for a
// kind of export). It lives in base/counted.txt beside the store files and is saved with them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lexovar {

class AtomicFileBatch;

class TCountedLedger {
 public:
  std::optional<std::string_view> Find(std::string_view key) const;
  // Tabs and line breaks in either text become spaces: the file holds one "key TAB value" a line.
  void Set(std::string_view key, std::string_view value);
  void Clear() { FValues.clear(); }
  bool Empty() const { return FValues.empty(); }
  std::string Bytes() const;
  // Replaces the values by those of the file's bytes; returns the number of damaged lines.
  size_t ReadBytes(std::string_view bytes);

 private:
  std::map<std::string, std::string, std::less<>> FValues;
};

// The process-wide ledger, loaded and saved with the stores.
TCountedLedger& CountedLedger();
std::string CountedLedgerPath(const std::string& pluginFolder);
// Reads the ledger file (a missing one is an empty ledger). A damaged file is copied aside as
// "counted.txt.damaged" and logged; its sound lines are kept. Never throws.
void LoadCountedLedger(const std::string& pluginFolder);
// Puts the ledger into the store's save batch, so that counts and ledger change together.
void AddCountedLedger(const std::string& pluginFolder, AtomicFileBatch& batch);

}  // namespace lexovar
