// What an import has read of one file, item by item (a history file's records, a text history's
// own blocks), and what the ledger says an earlier import counted of it: a file is known by its
// kind, its name for the reader and a digest of its first item, so it is known in any folder and
// under any file name; what was counted is the number of its first items and their digest, and
// the lines counted of the item after them when a cancel or a fault cut that item short.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/content_digest.h"

namespace lexovar {

// What to skip of a file: its first `Skip` items were counted before, and the first `SkipLines`
// lines of the item after them. `Rewritten` when the ledger knows the file but what was counted
// of it is no longer there: it is counted in full.
struct TEarlierCount {
  uint64_t Skip = 0;
  bool Rewritten = false;
  uint64_t SkipLines = 0;
};

class TCountedFile {
 public:
  TCountedFile() = default;
  // `keyStart`: the kind and name, such as "history 2 123 - Anna" or "text 123456".
  explicit TCountedFile(std::string keyStart) : FKeyStart(std::move(keyStart)) {}

  // Ends the open item, if any, and opens the next one.
  void BeginItem();
  void EndItem();
  // A whole item at once (a history file's record): the digest is then finished only when asked.
  void AddItem(std::string_view bytes);
  // The open item's opening (a text history block's account and header).
  template <typename Text>
  void Add(Text text) {
    FDigest.Add(text);
  }
  // A line of the open item, after its opening: a line feed and the line.
  void AddLine(std::u16string_view line);
  // Items begun so far; the open item's index is one less.
  uint64_t Items() const { return FItems; }
  // Lines added to the open item (none when no item is open).
  uint64_t OpenItemLines() const { return FOpenLines; }
  // Whether the items ended so far settle what an earlier import counted; `atEnd` when the file
  // has no more items. Looks the file up in the ledger once its first item has ended, or has a
  // line when an earlier import cut that item short.
  std::optional<TEarlierCount> Settle(bool atEnd);
  // Writes the items ended so far, and the lines of the open item, to the ledger, unless they fall
  // short of what `earlier` says was counted: a reading stopped while it went again over what an
  // earlier import counted leaves the ledger as it was.
  void Record(const TEarlierCount& earlier) const;

 private:
  struct TItems {
    uint64_t Count = 0;
    uint64_t Digest = 0;
    uint64_t Lines = 0;  // of the item after them
  };
  std::string Key() const;
  // Where a first item cut short is noted: it has no digest of its own yet.
  std::string OpeningKey() const;
  // The digest of the items ended so far.
  uint64_t EndedDigest() const { return FEndedAtState ? FDigest.Value() : FEnded.Digest; }
  // ...and of the open item's lines read, when it has some.
  uint64_t ReadDigest() const { return FOpenLines > 0 ? FDigest.Value() : EndedDigest(); }
  // Fills FRemembered once the file can be looked up.
  void LookUp();
  static std::optional<TItems> ReadItems(std::string_view value);
  // The ledger's value under `key`, when it is one that belongs there: a first item cut short
  // has no items ended before it.
  static std::optional<TItems> FindItems(const std::string& key, bool firstItemCut);

  std::string FKeyStart;
  TContentDigest FDigest;
  uint64_t FItems = 0;
  bool FItemOpen = false;
  TItems FEnded;
  bool FEndedAtState = false;  // the items ended so far are all the digest holds (whole items)
  uint64_t FOpenLines = 0;
  uint64_t FFirstItemDigest = 0;
  std::optional<uint64_t> FFirstOpeningDigest;  // once the first item has a line
  bool FLookedUp = false;
  bool FLookedUpOpening = false;
  std::optional<TItems> FRemembered;
};

}  // namespace lexovar
