// What an import counted of one sender's messages in one chat export, known by the messages'
// identities rather than by their times or places in a file: ranges of consecutive messages,
// each kept as its length and the identities of its first and last message. A later export of the
// same chat is read once to find those ranges again (where it begins earlier, ends later, or has
// lost messages to "delete for me"); then every message outside them is new.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexovar {

class TCountedMessages {
 public:
  // `ledgerValue`: what Value() wrote; damaged or missing, nothing was counted.
  explicit TCountedMessages(std::string_view ledgerValue = {});

  // Whether a locating pass is needed: something was counted before.
  bool KnowsEarlierCount() const { return !FRanges.empty(); }
  // The locating pass: each of the sender's messages in the file's order, then the end.
  void Locate(uint64_t identity);
  void FinishLocating();

  // The counting pass: the sender's next message; true when an earlier import counted it.
  bool CountedBefore(uint64_t identity);
  // What is counted once every message handed to CountedBefore is: the earlier ranges and the
  // messages read so far, as the ledger keeps it.
  std::string Value() const;

 private:
  struct TRange {
    uint64_t Count = 0;
    uint64_t First = 0, Last = 0;  // identities
  };
  // A range found in the file: messages [Begin, Begin + Count), which may run past its end.
  struct TPlaced {
    uint64_t Begin = 0;
    TRange Range;
  };
  // What the locating pass learns of one earlier range.
  struct TSearch {
    std::optional<uint64_t> FirstAt, ExactEndAt, LastAfterFirstAt, LastAnywhereAt;
    std::optional<uint64_t> IdentityAtEnd;  // of the message where the range would end
  };

  std::vector<TRange> FRanges;
  std::vector<TSearch> FSearches;
  std::vector<TPlaced> FPlaced;     // sorted by Begin
  std::vector<TRange> FNotInFile;   // kept as they were
  uint64_t FLocated = 0;            // messages seen by the locating pass
  uint64_t FFirstIdentity = 0;      // of the file's first message
  uint64_t FRead = 0;               // messages seen by the counting pass
  uint64_t FLastIdentity = 0;
};

// A ledger value of the older shape "N 0": the last message number (or time) counted; nothing
// for another value.
std::optional<int64_t> CountedUpTo(std::optional<std::string_view> ledgerValue);
// That shape, written.
std::string CountedUpToValue(int64_t last);

}  // namespace lexovar
