// What was counted since the last save, by day.
#include "plugin/timeline/pending_timeline.h"

#include <algorithm>
#include <functional>

#include "plugin/common/texts.h"

namespace lexovar {

uint32_t TWordPool::Intern(const WordTable::THashedWord& word) {
  // Kept at most half full: with 1024 slots the 512th word still fits, and the 513th first doubles
  // the table to 2048.
  if (2 * (FWords.size() + 1) > FSlots.size()) Grow();
  const size_t mask = FSlots.size() - 1;
  // Multiplying by the 64-bit golden-ratio constant and taking the bits from 32 up spreads the
  // hash; the mask works because the size is always a power of two.
  size_t slot = (word.Hash * 0x9E3779B97F4A7C15ULL >> 32) & mask;
  // Linear probing compares the hash first and calls SameWord only on a match. Reaching an empty
  // slot means the word is new, and it goes into that slot.
  for (; FSlots[slot].Id != UINT32_MAX; slot = (slot + 1) & mask)
    if (FSlots[slot].Hash == word.Hash && SameWord(FWords[FSlots[slot].Id], word.Text)) return FSlots[slot].Id;
  // A word that does not fit the room left starts a new block of 16384 units, or of the word's own
  // length when longer; the rest of the old block stays unused.
  if (word.Text.size() > FBlockLeft) {
    FBlockLeft = std::max<size_t>(word.Text.size(), 1 << 14);
    FBlocks.push_back(std::make_unique<char16_t[]>(FBlockLeft));
    FBlockNext = FBlocks.back().get();
  }
  // The view points into a block owned by a unique_ptr, so it stays valid when FBlocks
  // reallocates. Ids are places in FWords and never change.
  FWords.emplace_back(FBlockNext, word.Text.size());
  FBlockNext = std::copy(word.Text.begin(), word.Text.end(), FBlockNext);
  FBlockLeft -= word.Text.size();
  FSlots[slot] = {word.Hash, static_cast<uint32_t>(FWords.size() - 1)};
  return FSlots[slot].Id;
}

void TWordPool::Grow() {
  // Starts at 1024 slots and doubles, keeping the size a power of two. Entries are placed again by
  // their stored hash alone, since they are already distinct, and keep their ids.
  std::vector<TSlot> old(std::max<size_t>(1024, 2 * FSlots.size()));
  old.swap(FSlots);
  const size_t mask = FSlots.size() - 1;
  for (const TSlot& moved : old) {
    if (moved.Id == UINT32_MAX) continue;
    size_t slot = (moved.Hash * 0x9E3779B97F4A7C15ULL >> 32) & mask;
    while (FSlots[slot].Id != UINT32_MAX) slot = (slot + 1) & mask;
    FSlots[slot] = moved;
  }
}

TWordPool& PendingWords() {
  // Made on first use and kept for the life of the process, so a word id held by any table stays
  // meaningful.
  static TWordPool words;
  return words;
}

int64_t* TWordDayCounts::Find(uint32_t wordId, int32_t day) {
  // With no words the slot table may still be empty, and SlotOf would then mask with size - 1.
  if (FWords.empty()) return nullptr;
  const TSlot& slot = FSlots[SlotOf(wordId)];
  if (slot.WordId == UINT32_MAX) return nullptr;
  TWordDays& word = FWords[slot.Index];
  // Sorting first merges the days appended out of order, so the binary search sees each day once.
  // The INT64_MIN count makes lower_bound stop at the day whatever its count.
  Sort(word);
  const auto found = std::lower_bound(word.Days.begin(), word.Days.end(), std::pair{day, INT64_MIN});
  return found != word.Days.end() && found->first == day ? &found->second : nullptr;
}

TWordDayCounts::TWordDays& TWordDayCounts::WordOf(uint32_t wordId) {
  // At most half full: probes stay short.
  if (2 * (FWords.size() + 1) > FSlots.size()) Grow();
  TSlot& slot = FSlots[SlotOf(wordId)];
  if (slot.WordId == UINT32_MAX) {
    // The slot records the word's place in FWords, which only grows, so the index stays valid
    // across Grow.
    slot = {wordId, static_cast<uint32_t>(FWords.size())};
    FWords.push_back({wordId, 0, {}});
  }
  return FWords[slot.Index];
}

void TWordDayCounts::Sort(TWordDays& word) const {
  TDays& days = word.Days;
  if (word.Sorted == days.size()) return;
  const auto earlier = [](const auto& left, const auto& right) { return left.first < right.first; };
  // Only the tail past Sorted is sorted, then merged with the ordered head, and equal days are
  // summed. Days [(3,1),(5,2) | (4,1),(3,2)] with Sorted 2 become [(3,3),(4,1),(5,2)]: FUsed falls
  // by one and Sorted becomes 3.
  std::sort(days.begin() + word.Sorted, days.end(), earlier);
  std::inplace_merge(days.begin(), days.begin() + word.Sorted, days.end(), earlier);
  size_t kept = 0;
  for (size_t index = 0; index < days.size(); ++index) {
    if (kept > 0 && days[kept - 1].first == days[index].first) days[kept - 1].second += days[index].second;
    else days[kept++] = days[index];
  }
  FUsed -= days.size() - kept;
  days.resize(kept);
  word.Sorted = static_cast<uint32_t>(kept);
}

const std::vector<TWordDayCounts::TWordDays>& TWordDayCounts::Words() const {
  // Sorts every word, so every reader, the iterator included, sees each word's days ascending and
  // each day once.
  for (TWordDays& word : FWords) Sort(word);
  return FWords;
}

void TWordDayCounts::AddDays(uint32_t wordId, std::span<const std::pair<int32_t, int64_t>> more, int64_t sign) {
  TWordDays& word = WordOf(wordId);
  Sort(word);
  TDays& days = word.Days;
  const size_t before = days.size();
  // `_total` takes the same days from one account after another: mostly days it has already.
  const bool allKnown = [&] {
    auto known = days.begin();
    for (const auto& [day, count] : more) {
      // Because `more` ascends, each search starts from the last day found. An empty `more` counts
      // as all known and changes nothing.
      known = std::lower_bound(known, days.end(), std::pair{day, INT64_MIN});
      if (known == days.end() || known->first != day) return false;
    }
    return true;
  }();
  auto next = days.begin();
  if (allKnown) {
    for (const auto& [day, count] : more) {
      while (next->first < day) ++next;
      next->second += sign * count;
    }
  } else if (days.empty() || days.back().first < more.front().first) {
    if (sign == 1) {
      days.insert(days.end(), more.begin(), more.end());
    } else {
      for (const auto& [day, count] : more) days.emplace_back(day, sign * count);
    }
  } else {
    // Otherwise the days are merged into a new vector: a day in both is summed, and a new day is
    // inserted in its place.
    TDays merged;
    merged.reserve(days.size() + more.size());
    for (const auto& [day, count] : more) {
      for (; next != days.end() && next->first < day; ++next) merged.push_back(*next);
      if (next != days.end() && next->first == day) merged.emplace_back(day, (next++)->second + sign * count);
      else merged.emplace_back(day, sign * count);
    }
    merged.insert(merged.end(), next, days.end());
    days = std::move(merged);
  }
  // Each path leaves the days ascending and unique, provided `more` is.
  word.Sorted = static_cast<uint32_t>(days.size());
  FUsed += days.size() - before;
}

void TWordDayCounts::TakeIn(TWordDayCounts&& other) {
  // With nothing held here, taking the other table whole avoids adding every day again.
  if (FWords.empty()) {
    *this = std::move(other);
  } else {
    for (const TWordDays& word : other.Words()) AddDays(word.WordId, word.Days, 1);
  }
  other = TWordDayCounts();
}

void TWordDayCounts::Grow() {
  // Starts at 16 slots and doubles; each entry keeps its Index, and only its slot moves.
  std::vector<TSlot> old(std::max<size_t>(16, 2 * FSlots.size()));
  old.swap(FSlots);
  for (const TSlot& slot : old)
    if (slot.WordId != UINT32_MAX) FSlots[SlotOf(slot.WordId)] = slot;
}

void TPendingDays::AddAll(const TPendingDays& other, int64_t sign) {
  for (const auto& word : other.Counts.Words()) Counts.AddDays(word.WordId, word.Days, sign);
  // A sign of -1 takes the other's counts and messages off instead.
  for (int hour = 0; hour < HoursInWeek; ++hour) Messages[hour] += sign * other.Messages[hour];
}

void TPendingDays::ForgetWord(std::u16string_view word) {
  // Compares the exact text of each count's word and rebuilds the table without its counts.
  Counts.EraseIf([word](const TWordDayCounts::TEntry& entry) { return entry.Key.Word == word; });
}

TPendingAccount& TPendingTimeline::Account(uint8_t protocol, std::u16string_view key) {
  // Messages of one conversation come in a row: the last account is found without a search.
  if (FLast != nullptr && FLastKey->Protocol == protocol && FLastKey->Key == key) return *FLast;
  auto found = FAccounts.find(TAccountOrder::TView(protocol, key));
  if (found == FAccounts.end()) found = FAccounts.emplace(TTimelineAccount{protocol, std::u16string(key)}, TPendingAccount()).first;
  // Pointers into std::map nodes stay valid while other accounts are inserted; Clear resets them
  // together with the map.
  FLastKey = &found->first;
  FLast = &found->second;
  return found->second;
}

TDatedMessage TPendingTimeline::Message(uint8_t protocol, std::u16string_view key, WallClockSeconds when) {
  // While not noting, no account is made, and the null days make every Add do nothing.
  if (!FNoting) return TDatedMessage(nullptr, 0);
  TPendingDays& days = Account(protocol, key).Days;
  // The message counts in its hour of the week; its words are dated to DayOf(when) through the
  // returned object.
  ++days.Messages[HourOfWeek(when)];
  return TDatedMessage(&days, DayOf(when));
}

TDatedMessage TPendingTimeline::MessageNow(uint8_t protocol, std::u16string_view key) {
  return Message(protocol, key, WallClockNow());
}

void TPendingTimeline::WordRemoved(uint8_t protocol, std::u16string_view key, std::u16string_view word) {
  const bool total = protocol == 0 && key == TotalAccount;
  // Counts not yet saved leave `_total` with the rest of the account's count.
  if (total) {
    // An account holding 3 of the word on day d records 3 as taken off, so `_total`'s gain on d
    // falls by 3.
    for (auto& [account, pending] : Accounts())
      for (const auto& [wordDay, count] : pending.Days.Counts)
        if (wordDay.Word == word) FTakenOffTotal.Counts.Add(wordDay.WordId, wordDay.Day, count);
  }
  // Made if not yet pending, so that the deletion is staged even for an account with no counts.
  TPendingAccount& account = Account(protocol, key);
  if (!total) {
    // What was taken off `_total` of these counts is no longer in the sum either.
    for (const auto& [wordDay, count] : account.Days.Counts) {
      if (wordDay.Word != word) continue;
      // Lowered by at most the account's count and never below zero. With 3 taken off and an
      // account count of 3, 0 is left, so the counts this account drops are not subtracted twice.
      if (int64_t* taken = FTakenOffTotal.Counts.Find(wordDay.WordId, wordDay.Day)) *taken -= std::min(*taken, count);
    }
    account.Days.ForgetWord(word);
  }
  // Recorded for every account, `_total` included.
  account.RemovedWords.emplace_back(word);
}

void TPendingTimeline::AccountCleared(uint8_t protocol, std::u16string_view key) {
  TPendingAccount& account = Account(protocol, key);
  if (protocol == 0 && key == TotalAccount) {
    // The whole current gain joins what was taken off, so TotalGain is zero right after: a sum of
    // 5 with 2 taken off gives a gain of 3, which raises the amount taken off to 5.
    FTakenOffTotal.AddAll(TotalGain());
  } else {
    // Another account's pending counts are dropped; the clear itself reaches the save through the
    // flag below.
    account.Days = TPendingDays();
  }
  // Removed words are dropped because the clear covers them.
  account.RemovedWords.clear();
  account.Cleared = true;
}

namespace {

// Counts summed by word and day in an open-addressed table: account after account adds mostly to
// cells it holds already, which a merge of each word's days would copy again for every account.
class TDaySums {
 public:
  void Add(uint32_t wordId, int32_t day, int64_t count) {
    // At most half full, as in the word pool.
    if (2 * (FUsed + 1) > FCells.size()) Grow();
    TCell& cell = FCells[SlotOf(KeyOf(wordId, day))];
    // A cell that is still Empty is new and takes the key.
    if (cell.Key == Empty) {
      cell.Key = KeyOf(wordId, day);
      ++FUsed;
    }
    cell.Count += count;
  }
  // The cells not at zero, in the order of word and day.
  TWordDayCounts InOrder() {
    // Dropping the empty cells breaks the probing that Add relies on, so InOrder is the last call
    // on a table.
    std::erase_if(FCells, [](const TCell& cell) { return cell.Key == Empty || cell.Count == 0; });
    std::sort(FCells.begin(), FCells.end(), [](const TCell& left, const TCell& right) { return left.Key < right.Key; });
    TWordDayCounts counts;
    // Added in ascending key order, each word's days arrive in order and are appended without a
    // sort. The day is the low half with its sign bit flipped back.
    for (const TCell& cell : FCells) counts.Add(static_cast<uint32_t>(cell.Key >> 32), static_cast<int32_t>(static_cast<uint32_t>(cell.Key) ^ 0x80000000u), cell.Count);
    return counts;
  }

 private:
  struct TCell {
    uint64_t Key;
    int64_t Count;
  };
  static constexpr uint64_t Empty = UINT64_MAX;
  // Word, then day with its sign bit flipped: keys order as (word, day).
  static uint64_t KeyOf(uint32_t wordId, int32_t day) { return uint64_t{wordId} << 32 | (static_cast<uint32_t>(day) ^ 0x80000000u); }
  size_t SlotOf(uint64_t key) const {
    const size_t mask = FCells.size() - 1;
    size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
    while (FCells[slot].Key != Empty && FCells[slot].Key != key) slot = (slot + 1) & mask;
    return slot;
  }
  void Grow() {
    // New cells start Empty; the size is at least 1024 and a power of two.
    std::vector<TCell> old(std::max<size_t>(1024, 2 * FCells.size()), TCell{Empty, 0});
    old.swap(FCells);
    for (const TCell& cell : old)
      if (cell.Key != Empty) FCells[SlotOf(cell.Key)] = cell;
  }

  std::vector<TCell> FCells;
  size_t FUsed = 0;
};

}  // namespace

TPendingDays TPendingTimeline::TotalGain() {
  TDaySums sums;
  TPendingDays gain;
  // Each word's days are read sorted through Words(), and its messages are summed hour by hour.
  const auto add = [&](const TPendingDays& days, int64_t sign) {
    for (const auto& word : days.Counts.Words())
      for (const auto& [day, count] : word.Days) sums.Add(word.WordId, day, sign * count);
    for (int hour = 0; hour < HoursInWeek; ++hour) gain.Messages[hour] += sign * days.Messages[hour];
  };
  for (const auto& [account, pending] : Accounts())
    if (!(account.Protocol == 0 && account.Key == TotalAccount)) add(pending.Days, 1);
  // Less what was taken off `_total`, so a word deleted from `_total`, or `_total` cleared, does
  // not bring those counts back.
  add(FTakenOffTotal, -1);
  gain.Counts = sums.InOrder();
  return gain;
}

void TPendingTimeline::Clear() {
  FAccounts.clear();
  FTakenOffTotal = TPendingDays();
  // The cached account pointed into the map just cleared.
  FLast = nullptr;
  FLastKey = nullptr;
}

TPendingTimeline& PendingTimeline() {
  // Made on first use and kept for the life of the process.
  static TPendingTimeline pending;
  return pending;
}

}  // namespace lexovar
