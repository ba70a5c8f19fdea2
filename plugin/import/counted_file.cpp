// What an import has read of one file, item by item, and what an earlier import counted of it.
#include "plugin/import/counted_file.h"

#include <charconv>

#include "plugin/store/counted_ledger.h"

namespace lexovar {

namespace {

// Marks where an item begins, so that items split differently never digest alike.
constexpr std::string_view ItemMark = "\x1E";

// Reads a number that ends the text or is followed by a space and more; passes over both.
bool ReadField(std::string_view& rest, uint64_t& value, int base) {
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, base);
  if (error != std::errc()) return false;
  rest.remove_prefix(static_cast<size_t>(end - rest.data()));
  if (rest.empty()) return true;
  if (rest.front() != ' ' || rest.size() == 1) return false;
  rest.remove_prefix(1);
  return true;
}

}  // namespace

// "COUNT DIGEST", or "COUNT DIGEST LINES" when the item after them was cut short after LINES
// lines; nothing for a damaged value, which then counts the file as new.
std::optional<TCountedFile::TItems> TCountedFile::ReadItems(std::string_view value) {
  TItems items;
  std::string_view rest = value;
  if (!ReadField(rest, items.Count, 10) || rest.empty() || !ReadField(rest, items.Digest, 16)) return std::nullopt;
  if (!rest.empty() && (!ReadField(rest, items.Lines, 10) || !rest.empty() || items.Lines == 0)) return std::nullopt;
  if (items.Count == 0 && items.Lines == 0) return std::nullopt;
  return items;
}

void TCountedFile::BeginItem() {
  EndItem();
  if (FEndedAtState) FEnded.Digest = FDigest.Value();
  FEndedAtState = false;
  ++FItems;
  FItemOpen = true;
  FDigest.Add(ItemMark);
}

void TCountedFile::EndItem() {
  if (!FItemOpen) return;
  FItemOpen = false;
  FOpenLines = 0;
  FEnded = {FItems, FDigest.Value()};
  if (FItems == 1) FFirstItemDigest = FDigest.Value();
}

void TCountedFile::AddLine(std::u16string_view line) {
  if (FItems == 1 && FOpenLines == 0) FFirstOpeningDigest = FDigest.Value();
  ++FOpenLines;
  FDigest.Add(u"\n");
  FDigest.Add(line);
}

void TCountedFile::AddItem(std::string_view bytes) {
  EndItem();
  FDigest.Add(ItemMark);
  FDigest.Add(bytes);
  FEnded.Count = ++FItems;
  FEndedAtState = true;
  if (FItems == 1) FFirstItemDigest = FDigest.Value();
}

std::string TCountedFile::Key() const { return FKeyStart + " " + TContentDigest::HexText(FFirstItemDigest); }

std::string TCountedFile::OpeningKey() const {
  return FKeyStart + " " + TContentDigest::HexText(FFirstOpeningDigest.value_or(0)) + " cut";
}

std::optional<TCountedFile::TItems> TCountedFile::FindItems(const std::string& key, bool firstItemCut) {
  std::optional<TItems> items = ReadItems(CountedLedger().Find(key).value_or(""));
  if (items && (items->Count == 0) != firstItemCut) return std::nullopt;
  return items;
}

void TCountedFile::LookUp() {
  if (FEnded.Count == 0 && FOpenLines > 0 && !FLookedUpOpening) {
    FLookedUpOpening = true;
    FRemembered = FindItems(OpeningKey(), true);
  }
  // A first item cut short that was found by its opening is what the file is measured against.
  if (FEnded.Count > 0 && !FLookedUp && !FRemembered) {
    FLookedUp = true;
    FRemembered = FindItems(Key(), false);
  }
}

std::optional<TEarlierCount> TCountedFile::Settle(bool atEnd) {
  LookUp();
  if (!FRemembered) {
    // Unknown once its first item has ended (or it has none): a new file.
    if (FEnded.Count == 0 && !atEnd) return std::nullopt;
    return TEarlierCount{};
  }
  const TItems& remembered = *FRemembered;
  if (FEnded.Count == remembered.Count && FOpenLines == remembered.Lines) {
    if (ReadDigest() == remembered.Digest) return TEarlierCount{remembered.Count, false, remembered.Lines};
    return TEarlierCount{0, true};
  }
  // A file that ends before what was counted, or whose item cut short now ends sooner, has lost
  // some of it: it was written anew.
  if (atEnd || FEnded.Count > remembered.Count) return TEarlierCount{0, true};
  return std::nullopt;
}

void TCountedFile::Record(const TEarlierCount& earlier) const {
  if (FEnded.Count == 0 && FOpenLines == 0) return;
  if (std::pair(FEnded.Count, FOpenLines) < std::pair(earlier.Skip, earlier.SkipLines)) return;
  std::string value = std::to_string(FEnded.Count) + " " + TContentDigest::HexText(ReadDigest());
  if (FOpenLines > 0) value += " " + std::to_string(FOpenLines);
  if (FEnded.Count == 0) return CountedLedger().Set(OpeningKey(), value);
  CountedLedger().Set(Key(), value);
  // The first item, cut short by an earlier import, has ended since: its note is out of date.
  if (FFirstOpeningDigest) CountedLedger().Erase(OpeningKey());
}

}  // namespace lexovar
