// What was counted since the last save, by day.
#include "plugin/timeline/pending_timeline.h"

#include <algorithm>
#include <functional>

#include "plugin/common/texts.h"

namespace lexovar {

size_t TWordDayCounts::SlotOf(const TWordDay& key) const {
  const size_t mask = FSlots.size() - 1;
  size_t slot = static_cast<size_t>(((uint64_t{key.Hash} << 32 | static_cast<uint32_t>(key.Day)) * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
  for (;; slot = (slot + 1) & mask) {
    const TSlot& at = FSlots[slot];
    if (at.Empty()) return slot;
    if (at.Hash == key.Hash && at.Day == key.Day && at.WordLength == key.Word.size() && WordAt(at) == key.Word) return slot;
  }
}

int64_t* TWordDayCounts::Find(const TWordDay& key) {
  if (FUsed == 0) return nullptr;
  TSlot& slot = FSlots[SlotOf(key)];
  return slot.Empty() ? nullptr : &slot.Count;
}

void TWordDayCounts::Add(const TWordDay& key, int64_t count) {
  // At most half full: probes stay short.
  if (2 * (FUsed + 1) > FSlots.size()) Grow();
  TSlot& slot = FSlots[SlotOf(key)];
  if (slot.Empty()) {
    slot = {key.Hash, key.Day, static_cast<uint32_t>(FWords.size()), static_cast<uint32_t>(key.Word.size()), 0};
    FWords += key.Word;
    ++FUsed;
  }
  slot.Count += count;
}

void TWordDayCounts::Grow() {
  std::vector<TSlot> old(std::max<size_t>(64, 2 * FSlots.size()));
  old.swap(FSlots);
  for (const TSlot& slot : old)
    if (!slot.Empty()) FSlots[SlotOf({WordAt(slot), slot.Day, slot.Hash})] = slot;
}

void TPendingDays::AddAll(const TPendingDays& other, int64_t sign) {
  for (const auto& [key, count] : other.Counts) Counts.Add(key, sign * count);
  for (int hour = 0; hour < HoursInWeek; ++hour) Messages[hour] += sign * other.Messages[hour];
}

void TPendingDays::ForgetWord(std::u16string_view word) {
  Counts.EraseIf([word](const TWordDayCounts::TEntry& entry) { return entry.Key.Word == word; });
}

TPendingAccount& TPendingTimeline::Account(uint8_t protocol, std::u16string_view key) {
  // Messages of one conversation come in a row: the last account is found without a search.
  if (FLast != nullptr && FLastKey->Protocol == protocol && FLastKey->Key == key) return *FLast;
  auto found = FAccounts.find(TAccountOrder::TView(protocol, key));
  if (found == FAccounts.end()) found = FAccounts.emplace(TTimelineAccount{protocol, std::u16string(key)}, TPendingAccount()).first;
  FLastKey = &found->first;
  FLast = &found->second;
  return found->second;
}

TDatedMessage TPendingTimeline::Message(uint8_t protocol, std::u16string_view key, WallClockSeconds when) {
  if (!FNoting) return TDatedMessage(nullptr, 0);
  TPendingDays& days = Account(protocol, key).Days;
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
    for (auto& [account, pending] : Accounts())
      for (const auto& [wordDay, count] : pending.Days.Counts)
        if (wordDay.Word == word) FTakenOffTotal.Counts.Add(wordDay, count);
  }
  TPendingAccount& account = Account(protocol, key);
  if (!total) {
    // What was taken off `_total` of these counts is no longer in the sum either.
    for (const auto& [wordDay, count] : account.Days.Counts) {
      if (wordDay.Word != word) continue;
      if (int64_t* taken = FTakenOffTotal.Counts.Find(wordDay)) *taken -= std::min(*taken, count);
    }
    account.Days.ForgetWord(word);
  }
  account.RemovedWords.emplace_back(word);
}

void TPendingTimeline::AccountCleared(uint8_t protocol, std::u16string_view key) {
  TPendingAccount& account = Account(protocol, key);
  if (protocol == 0 && key == TotalAccount) {
    FTakenOffTotal.AddAll(TotalGain());
  } else {
    account.Days = TPendingDays();
  }
  account.RemovedWords.clear();
  account.Cleared = true;
}

TPendingDays TPendingTimeline::TotalGain() {
  TPendingDays gain;
  for (const auto& [account, pending] : Accounts())
    if (!(account.Protocol == 0 && account.Key == TotalAccount)) gain.AddAll(pending.Days);
  gain.AddAll(FTakenOffTotal, -1);
  gain.Counts.EraseIf([](const TWordDayCounts::TEntry& entry) { return entry.Count == 0; });
  return gain;
}

void TPendingTimeline::Clear() {
  FAccounts.clear();
  FTakenOffTotal = TPendingDays();
  FLast = nullptr;
  FLastKey = nullptr;
}

TPendingTimeline& PendingTimeline() {
  static TPendingTimeline pending;
  return pending;
}

}  // namespace lexovar
