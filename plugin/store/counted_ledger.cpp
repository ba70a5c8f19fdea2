// What imports have counted, so that no import counts a message twice.
#include "plugin/store/counted_ledger.h"

#include <algorithm>

#include "platform/atomic_file_batch.h"
#include "platform/files.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"

namespace lexovar {

namespace {

constexpr std::string_view Heading = "# Lexovar II: what the imports have counted (key TAB value)\n";

std::string OneLine(std::string_view text) {
  std::string line(text);
  std::replace_if(line.begin(), line.end(), [](char unit) { return unit == '\t' || unit == '\n' || unit == '\r'; }, ' ');
  return line;
}

void ReportLedger(const std::string& what, const std::string& path) {
  ReportErrorQuietly(what + " \"" + path + "\"");
}

}  // namespace

std::optional<std::string_view> TCountedLedger::Find(std::string_view key) const {
  const auto found = FValues.find(key);
  if (found == FValues.end()) return std::nullopt;
  return std::string_view(found->second);
}

void TCountedLedger::Set(std::string_view key, std::string_view value) { FValues[OneLine(key)] = OneLine(value); }

std::string TCountedLedger::Bytes() const {
  std::string bytes(Heading);
  for (const auto& [key, value] : FValues) bytes += key + '\t' + value + '\n';
  return bytes;
}

size_t TCountedLedger::ReadBytes(std::string_view bytes) {
  FValues.clear();
  size_t damaged = 0;
  while (!bytes.empty()) {
    const size_t end = std::min(bytes.find('\n'), bytes.size());
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    if (line.empty() || line.starts_with('#')) continue;
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0 || !Utf8ToUtf16(line)) {
      ++damaged;
      continue;
    }
    FValues[std::string(line.substr(0, tab))] = std::string(line.substr(tab + 1));
  }
  return damaged;
}

TCountedLedger& CountedLedger() {
  static TCountedLedger ledger;
  return ledger;
}

std::string CountedLedgerPath(const std::string& pluginFolder) { return pluginFolder + "base/counted.txt"; }

void LoadCountedLedger(const std::string& pluginFolder) {
  CountedLedger().Clear();
  const std::string path = CountedLedgerPath(pluginFolder);
  if (!FileExists(path)) return;
  try {
    const std::string bytes = ReadWholeFile(path);
    if (CountedLedger().ReadBytes(bytes) == 0) return;
    WriteFileAtomically(path + ".damaged", bytes);
    ReportLedger("Kept the damaged import ledger as", path + ".damaged");
  } catch (const std::exception& error) {
    ReportLedger(std::string("Unable to read the import ledger (") + error.what() + ")", path);
  }
}

void AddCountedLedger(const std::string& pluginFolder, AtomicFileBatch& batch) {
  if (CountedLedger().Empty() && !FileExists(CountedLedgerPath(pluginFolder))) return;
  try {
    batch.Add(CountedLedgerPath(pluginFolder), CountedLedger().Bytes());
  } catch (const std::exception& error) {
    ReportLedger(std::string("Unable to write the import ledger (") + error.what() + ")", CountedLedgerPath(pluginFolder));
  }
}

}  // namespace lexovar
