// What was counted since the last save, by day: per account, each word's count on each day and
// the messages by hour of the week; and the words and accounts the user deleted since. The
// save writes it to the timeline file; `_total` takes the sum of the other accounts, so counting
// notes each word once.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <span>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/store/word_store.h"
#include "plugin/timeline/calendar.h"

namespace lexovar {

struct TTimelineAccount {
  uint8_t Protocol = 0;
  std::u16string Key;
};
// Accounts in order of protocol, then key; looked up by a view of the key without a copy.
struct TAccountOrder {
  using is_transparent = void;
  struct TView {
    uint8_t Protocol;
    std::u16string_view Key;
    TView(uint8_t protocol, std::u16string_view key) : Protocol(protocol), Key(key) {}
    TView(const TTimelineAccount& account) : Protocol(account.Protocol), Key(account.Key) {}
  };
  bool operator()(TView left, TView right) const {
    return left.Protocol != right.Protocol ? left.Protocol < right.Protocol : left.Key < right.Key;
  }
};

// Every word that pending counts name, kept once under a number for the life of the process:
// counts by day are kept by number, so that a word's text is stored and compared once however
// many days and accounts count it. The word's hash is the word table's own, so that counting
// hashes each word once.
class TWordPool {
 public:
  uint32_t Intern(const WordTable::THashedWord& word);
  std::u16string_view Word(uint32_t id) const { return FWords[id]; }
  size_t Size() const { return FWords.size(); }

 private:
  struct TSlot {
    uint32_t Hash = 0;
    uint32_t Id = UINT32_MAX;  // the most: an empty slot
  };
  void Grow();

  std::vector<std::u16string_view> FWords;  // into the blocks, which never move
  std::vector<std::unique_ptr<char16_t[]>> FBlocks;
  char16_t* FBlockNext = nullptr;
  size_t FBlockLeft = 0;
  std::vector<TSlot> FSlots;
};

// The process's words of pending counts.
TWordPool& PendingWords();

struct TWordDay {
  uint32_t WordId;
  int32_t Day;
  std::u16string_view Word;  // the pool's text of the word
};

// Counts by word number and day: per word, found in an open-addressed table, its days. Counting
// finds the word's days and, as messages come mostly in the order of time, adds to its last day
// or appends a later one; a day out of order is appended too, and the word's days are sorted and
// merged once such days are as many as those in order, so that memory stays within twice the
// distinct days. What reads the counts finds each word's days in order, each day once.
class TWordDayCounts {
 public:
  using TDays = std::vector<std::pair<int32_t, int64_t>>;  // (day, count)
  struct TWordDays {
    uint32_t WordId;
    uint32_t Sorted;  // the first days are ascending, each day once
    TDays Days;
  };
  struct TEntry {
    TWordDay Key;
    int64_t Count;
  };
  class TIterator {
   public:
    TIterator(const std::vector<TWordDays>* words, size_t word) : FWords(words), FWord(word) { SkipEmpty(); }
    TEntry operator*() const {
      const TWordDays& word = (*FWords)[FWord];
      return {{word.WordId, word.Days[FDay].first, PendingWords().Word(word.WordId)}, word.Days[FDay].second};
    }
    TIterator& operator++() {
      ++FDay;
      SkipEmpty();
      return *this;
    }
    bool operator==(const TIterator& other) const { return FWord == other.FWord && FDay == other.FDay; }

   private:
    void SkipEmpty() {
      for (; FWord < FWords->size() && FDay == (*FWords)[FWord].Days.size(); FDay = 0) ++FWord;
    }
    const std::vector<TWordDays>* FWords;
    size_t FWord;
    size_t FDay = 0;
  };

  // The count of the word on the day, or null; valid until the table changes.
  int64_t* Find(uint32_t wordId, int32_t day);
  // True when the count took a new place (a day new to the word, or a day out of order).
  bool Add(uint32_t wordId, int32_t day, int64_t count) {
    TWordDays& word = WordOf(wordId);
    if (!word.Days.empty() && word.Days.back().first == day) {
      word.Days.back().second += count;
      return false;
    }
    const bool inOrder = word.Sorted == word.Days.size() && (word.Days.empty() || word.Days.back().first < day);
    word.Days.emplace_back(day, count);
    ++FUsed;
    if (inOrder) ++word.Sorted;
    else if (word.Days.size() >= 2 * std::max<size_t>(word.Sorted, 8)) Sort(word);
    return true;
  }
  // Adds `sign` times the counts of the days (ascending, each once).
  void AddDays(uint32_t wordId, std::span<const std::pair<int32_t, int64_t>> more, int64_t sign);
  // Adds every count of `other`, which is left empty: taken whole when this holds none.
  void TakeIn(TWordDayCounts&& other);
  template <typename Drop>
  void EraseIf(Drop&& drop) {
    TWordDayCounts kept;
    for (const TEntry entry : *this)
      if (!drop(entry)) kept.Add(entry.Key.WordId, entry.Key.Day, entry.Count);
    *this = std::move(kept);
  }
  size_t Size() const { return Words().size() == 0 ? 0 : FUsed; }
  TIterator begin() const { return TIterator(&Words(), 0); }
  TIterator end() const { return TIterator(&FWords, FWords.size()); }
  // Each word with its days in order, in the order the words came.
  const std::vector<TWordDays>& Words() const;

 private:
  struct TSlot {
    uint32_t WordId = UINT32_MAX;  // the most: an empty slot
    uint32_t Index = 0;            // in FWords
  };
  // The key's slot, or the empty slot where it would go.
  size_t SlotOf(uint32_t wordId) const {
    const size_t mask = FSlots.size() - 1;
    size_t slot = static_cast<size_t>((wordId * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
    while (FSlots[slot].WordId != UINT32_MAX && FSlots[slot].WordId != wordId) slot = (slot + 1) & mask;
    return slot;
  }
  TWordDays& WordOf(uint32_t wordId);
  void Sort(TWordDays& word) const;
  void Grow();

  std::vector<TSlot> FSlots;
  // Sorted when read: the order of days is no part of what the table holds.
  mutable std::vector<TWordDays> FWords;
  mutable size_t FUsed = 0;
};

class TPendingDays {
 public:
  void Add(uint32_t wordId, int32_t day, int64_t count = 1) { Counts.Add(wordId, day, count); }
  void Add(std::u16string_view word, int32_t day, int64_t count) { Add(PendingWords().Intern(WordTable::Hashed(word)), day, count); }
  void AddAll(const TPendingDays& other, int64_t sign = 1);
  // Forgets every count of the word.
  void ForgetWord(std::u16string_view word);

  TWordDayCounts Counts;
  std::array<int64_t, HoursInWeek> Messages{};
};

struct TPendingAccount {
  TPendingDays Days;
  // Deleted since the last save, before the counts above were counted: applied first.
  std::vector<std::u16string> RemovedWords;
  bool Cleared = false;
};
using TPendingAccounts = std::map<TTimelineAccount, TPendingAccount, TAccountOrder>;

// The counting of one message: finds the account's pending counts once (none while no timeline
// is open: nothing is noted then).
class TDatedMessage {
 public:
  TDatedMessage(TPendingDays* days, int32_t day) : FDays(days), FDay(day) {}
  void Add(const WordTable::THashedWord& word) {
    if (FDays != nullptr) FDays->Add(PendingWords().Intern(word), FDay);
  }
  void Add(uint32_t wordId) {
    if (FDays != nullptr) FDays->Add(wordId, FDay);
  }

 private:
  TPendingDays* FDays;
  int32_t FDay;
};

// A keeper of counts that the pending timeline takes at the save rather than word by word (an
// import's tally of what it counted, which holds the same dated counts).
class IPendingCountsSource {
 public:
  virtual ~IPendingCountsSource() = default;
  // Adds to the pending timeline what it has not been given yet.
  virtual void HandOver() = 0;
};

class TPendingTimeline {
 public:
  // Once the timeline is closed no save takes the counts: they stay undated, and noting them
  // would only fill memory.
  void SetNoting(bool noting) { FNoting = noting; }
  bool Noting() const { return FNoting; }
  void AddSource(IPendingCountsSource* source) { FSources.push_back(source); }
  void RemoveSource(IPendingCountsSource* source) { std::erase(FSources, source); }
  // Takes what the sources hold: before the counts are read for a save.
  void TakeFromSources() {
    for (IPendingCountsSource* source : FSources) source->HandOver();
  }
  // Notes one message of the account written at `when`, or now.
  TDatedMessage Message(uint8_t protocol, std::u16string_view key, WallClockSeconds when);
  TDatedMessage MessageNow(uint8_t protocol, std::u16string_view key);
  // The user deleted the word from the account (and took its count off `_total`), or cleared it.
  void WordRemoved(uint8_t protocol, std::u16string_view key, std::u16string_view word);
  void AccountCleared(uint8_t protocol, std::u16string_view key);

  // The account's pending counts, to which a change of its own (an import taken back) is added.
  TPendingDays& AccountDays(uint8_t protocol, std::u16string_view key) { return Account(protocol, key).Days; }
  TPendingAccounts& Accounts() { return FAccounts; }
  // What `_total` gains: the sum of every other account, less what was deleted from `_total`
  // itself after being counted.
  TPendingDays TotalGain();
  void Clear();

 private:
  TPendingAccount& Account(uint8_t protocol, std::u16string_view key);

  TPendingAccounts FAccounts;
  TPendingDays FTakenOffTotal;
  bool FNoting = true;
  std::vector<IPendingCountsSource*> FSources;
  TPendingAccount* FLast = nullptr;
  const TTimelineAccount* FLastKey = nullptr;
};

// The process's pending counts, filled by counting and emptied by the save.
TPendingTimeline& PendingTimeline();

}  // namespace lexovar
