// What was counted since the last save, by day.
#include "plugin/timeline/pending_timeline.h"

#include <algorithm>
#include <functional>

#include "plugin/common/texts.h"

namespace lexovar {

size_t TPendingDays::THash::operator()(const TWordDay& key) const {
  return (size_t{key.Hash} << 32 | key.Hash) ^ (static_cast<size_t>(static_cast<uint32_t>(key.Day)) * 0x9E3779B97F4A7C15ULL);
}

void TPendingDays::Add(const WordTable::THashedWord& word, int32_t day, int64_t count) {
  const auto found = Counts.find(TWordDay{word.Text, day, word.Hash});
  if (found != Counts.end()) found->second += count;
  else Counts.emplace(TKey{std::u16string(word.Text), day, word.Hash}, count);
}

void TPendingDays::AddAll(const TPendingDays& other, int64_t sign) {
  for (const auto& [key, count] : other.Counts) Add(WordTable::THashedWord{key.Word, key.Hash}, key.Day, sign * count);
  for (int hour = 0; hour < HoursInWeek; ++hour) Messages[hour] += sign * other.Messages[hour];
}

void TPendingDays::ForgetWord(std::u16string_view word) {
  std::erase_if(Counts, [word](const auto& entry) { return entry.first.Word == word; });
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
  TPendingDays& days = Account(protocol, key).Days;
  ++days.Messages[HourOfWeek(when)];
  return TDatedMessage(days, DayOf(when));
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
        if (wordDay.Word == word) FTakenOffTotal.Add(word, wordDay.Day, count);
  }
  TPendingAccount& account = Account(protocol, key);
  if (!total) {
    // What was taken off `_total` of these counts is no longer in the sum either.
    for (const auto& [wordDay, count] : account.Days.Counts) {
      if (wordDay.Word != word) continue;
      const auto taken = FTakenOffTotal.Counts.find(TWordDay(wordDay));
      if (taken != FTakenOffTotal.Counts.end()) taken->second -= std::min(taken->second, count);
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
  std::erase_if(gain.Counts, [](const auto& entry) { return entry.second == 0; });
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
