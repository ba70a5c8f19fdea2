// What was counted since the last save, by day: per account, each word's count on each day and
// the messages by hour of the week; and the words and accounts the user deleted since. The
// save writes it to the timeline file; `_total` takes the sum of the other accounts, so counting
// notes each word once.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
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

// The word's hash is the word table's own, so that counting hashes each word once.
struct TWordDay {
  std::u16string_view Word;
  int32_t Day;
  uint32_t Hash;
};

class TPendingDays {
 public:
  struct THash {
    using is_transparent = void;
    size_t operator()(const TWordDay& key) const;
  };
  struct TEqual {
    using is_transparent = void;
    bool operator()(const TWordDay& left, const TWordDay& right) const {
      return left.Hash == right.Hash && left.Day == right.Day && left.Word == right.Word;
    }
  };
  // The keys' words live in the nodes' own strings.
  struct TKey {
    std::u16string Word;
    int32_t Day;
    uint32_t Hash;
    operator TWordDay() const { return {Word, Day, Hash}; }
  };
  struct TKeyHash : THash {
    size_t operator()(const TKey& key) const { return THash::operator()(TWordDay(key)); }
    using THash::operator();
  };
  struct TKeyEqual {
    using is_transparent = void;
    template <typename Left, typename Right>
    bool operator()(const Left& left, const Right& right) const { return TEqual()(TWordDay(left), TWordDay(right)); }
  };
  using TCounts = std::unordered_map<TKey, int64_t, TKeyHash, TKeyEqual>;

  void Add(const WordTable::THashedWord& word, int32_t day, int64_t count = 1);
  void Add(std::u16string_view word, int32_t day, int64_t count) { Add(WordTable::Hashed(word), day, count); }
  void AddAll(const TPendingDays& other, int64_t sign = 1);
  // Forgets every count of the word.
  void ForgetWord(std::u16string_view word);

  TCounts Counts;
  std::array<int64_t, HoursInWeek> Messages{};
};

struct TPendingAccount {
  TPendingDays Days;
  // Deleted since the last save, before the counts above were counted: applied first.
  std::vector<std::u16string> RemovedWords;
  bool Cleared = false;
};
using TPendingAccounts = std::map<TTimelineAccount, TPendingAccount, TAccountOrder>;

// The counting of one message: finds the account's pending counts once.
class TDatedMessage {
 public:
  TDatedMessage(TPendingDays& days, int32_t day) : FDays(&days), FDay(day) {}
  void Add(const WordTable::THashedWord& word) { FDays->Add(word, FDay); }

 private:
  TPendingDays* FDays;
  int32_t FDay;
};

class TPendingTimeline {
 public:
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
  TPendingAccount* FLast = nullptr;
  const TTimelineAccount* FLastKey = nullptr;
};

// The process's pending counts, filled by counting and emptied by the save.
TPendingTimeline& PendingTimeline();

}  // namespace lexovar
