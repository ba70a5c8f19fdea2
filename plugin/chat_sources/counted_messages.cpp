// What an import counted of one sender's messages in one chat export.
#include "plugin/chat_sources/counted_messages.h"

#include <algorithm>
#include <charconv>

#include "platform/content_digest.h"

namespace lexovar {

namespace {

// Older ranges beyond this many are let go: each one is a gap between two imports, which a
// chat exported now and then never gathers.
constexpr size_t MaxRanges = 32;

std::optional<uint64_t> ReadNumber(std::string_view& text, int base) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return value;
}

}  // namespace

TCountedMessages::TCountedMessages(std::string_view ledgerValue) {
  // "count first last;count first last", the identities in hex.
  while (!ledgerValue.empty()) {
    const size_t end = std::min(ledgerValue.find(';'), ledgerValue.size());
    std::string_view part = ledgerValue.substr(0, end);
    ledgerValue.remove_prefix(std::min(end + 1, ledgerValue.size()));
    const auto count = ReadNumber(part, 10), first = ReadNumber(part, 16), last = ReadNumber(part, 16);
    if (!count || !first || !last || *count == 0) {
      FRanges.clear();
      break;
    }
    FRanges.push_back({*count, *first, *last});
  }
  FSearches.resize(FRanges.size());
}

void TCountedMessages::Locate(uint64_t identity) {
  const uint64_t index = FLocated++;
  if (index == 0) FFirstIdentity = identity;
  for (size_t range = 0; range < FRanges.size(); ++range) {
    const TRange& counted = FRanges[range];
    TSearch& search = FSearches[range];
    if (!search.FirstAt && identity == counted.First) search.FirstAt = index;
    if (search.FirstAt && index == *search.FirstAt + counted.Count - 1) {
      search.IdentityAtEnd = identity;
      if (identity == counted.Last) search.ExactEndAt = index;
    }
    if (identity != counted.Last) continue;
    search.LastAnywhereAt = index;
    if (search.FirstAt && !search.LastAfterFirstAt) search.LastAfterFirstAt = index;
  }
}

void TCountedMessages::FinishLocating() {
  for (size_t range = 0; range < FRanges.size(); ++range) {
    const TRange& counted = FRanges[range];
    const TSearch& search = FSearches[range];
    if (search.FirstAt && !search.ExactEndAt && search.LastAfterFirstAt) {
      // Messages between were deleted from the phone (or added): the last one counted is the end.
      FPlaced.push_back({*search.FirstAt, {*search.LastAfterFirstAt - *search.FirstAt + 1, counted.First, counted.Last}});
    } else if (search.FirstAt) {
      // The last one counted is there as counted, or was deleted or edited since: the range keeps
      // its length. A range running past the file's end keeps its last identity.
      FPlaced.push_back({*search.FirstAt, {counted.Count, counted.First, search.IdentityAtEnd.value_or(counted.Last)}});
    } else if (search.LastAnywhereAt) {
      // The export begins later than the range did.
      FPlaced.push_back({0, {*search.LastAnywhereAt + 1, FFirstIdentity, counted.Last}});
    } else {
      FNotInFile.push_back(counted);
    }
  }
  std::sort(FPlaced.begin(), FPlaced.end(), [](const TPlaced& left, const TPlaced& right) { return left.Begin < right.Begin; });
  FRanges.clear();
  FSearches.clear();
}

bool TCountedMessages::CountedBefore(uint64_t identity) {
  const uint64_t index = FRead++;
  if (index == 0) FFirstIdentity = identity;
  FLastIdentity = identity;
  return std::any_of(FPlaced.begin(), FPlaced.end(),
                     [index](const TPlaced& placed) { return index >= placed.Begin && index - placed.Begin < placed.Range.Count; });
}

std::string TCountedMessages::Value() const {
  std::vector<TPlaced> placed = FPlaced;
  // Ranges never located (no locating pass) stay as they were.
  std::vector<TRange> kept = FNotInFile;
  kept.insert(kept.end(), FRanges.begin(), FRanges.end());
  if (FRead > 0) placed.insert(placed.begin(), TPlaced{0, {FRead, FFirstIdentity, FLastIdentity}});
  std::sort(placed.begin(), placed.end(), [](const TPlaced& left, const TPlaced& right) { return left.Begin < right.Begin; });
  std::vector<TPlaced> merged;
  for (const TPlaced& next : placed) {
    if (merged.empty() || next.Begin > merged.back().Begin + merged.back().Range.Count) {
      merged.push_back(next);
      continue;
    }
    TPlaced& last = merged.back();
    const uint64_t end = next.Begin + next.Range.Count;
    if (end <= last.Begin + last.Range.Count) continue;
    last.Range.Count = end - last.Begin;
    last.Range.Last = next.Range.Last;
  }
  for (const TPlaced& range : merged) kept.push_back(range.Range);
  if (kept.size() > MaxRanges) kept.erase(kept.begin(), kept.end() - MaxRanges);
  std::string value;
  for (const TRange& range : kept) {
    if (!value.empty()) value += ';';
    value += std::to_string(range.Count) + ' ' + TContentDigest::HexText(range.First) + ' ' + TContentDigest::HexText(range.Last);
  }
  return value;
}

std::optional<int64_t> CountedUpTo(std::optional<std::string_view> ledgerValue) {
  if (!ledgerValue) return std::nullopt;
  std::string_view text = *ledgerValue;
  while (text.starts_with(' ')) text.remove_prefix(1);
  int64_t last = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), last);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return last;
}

std::string CountedUpToValue(int64_t last) { return std::to_string(last) + " 0"; }

}  // namespace lexovar
