// What an import has read of one file, item by item, and what an earlier import counted of it.
#include "plugin/import/counted_file.h"

#include <charconv>

#include "plugin/store/counted_ledger.h"

namespace lexovar {

namespace {

// Marks where an item begins, so that items split differently never digest alike.
constexpr std::string_view ItemMark = "\x1E";

}  // namespace

// "COUNT DIGEST"; nothing for a damaged value, which then counts the file as new.
std::optional<TCountedFile::TItems> TCountedFile::ReadItems(std::string_view value) {
  TItems items;
  const char* const end = value.data() + value.size();
  const auto count = std::from_chars(value.data(), end, items.Count);
  if (count.ec != std::errc() || count.ptr == end || *count.ptr != ' ' || items.Count == 0) return std::nullopt;
  const auto digest = std::from_chars(count.ptr + 1, end, items.Digest, 16);
  if (digest.ec != std::errc() || digest.ptr != end) return std::nullopt;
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
  FEnded = {FItems, FDigest.Value()};
  if (FItems == 1) FFirstItemDigest = FDigest.Value();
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

std::optional<TEarlierCount> TCountedFile::Settle(bool atEnd) {
  if (FEnded.Count == 0) return atEnd ? std::optional(TEarlierCount{}) : std::nullopt;
  if (!FLookedUp) {
    FLookedUp = true;
    FRemembered = ReadItems(CountedLedger().Find(Key()).value_or(""));
  }
  if (!FRemembered) return TEarlierCount{};
  if (FEnded.Count == FRemembered->Count) {
    if (EndedDigest() == FRemembered->Digest) return TEarlierCount{FEnded.Count, false};
    return TEarlierCount{0, true};
  }
  // A file with fewer items than were counted has lost some: it was written anew.
  if (atEnd) return TEarlierCount{0, true};
  return std::nullopt;
}

void TCountedFile::Record() const {
  if (FEnded.Count == 0) return;
  CountedLedger().Set(Key(), std::to_string(FEnded.Count) + " " + TContentDigest::HexText(EndedDigest()));
}

}  // namespace lexovar
