// What an import has read of one file, item by item (a history file's records, a text history's
// own blocks), and what the ledger says an earlier import counted of it: a file is known by its
// kind, its name for the reader and a digest of its first item, so it is known in any folder and
// under any file name; what was counted is the number of its first items and their digest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/content_digest.h"

namespace lexovar {

// What to skip of a file: its first `Skip` items were counted before. `Rewritten` when the
// ledger knows the file but its first items are no longer those counted: it is counted in full.
struct TEarlierCount {
  uint64_t Skip = 0;
  bool Rewritten = false;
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
  template <typename Text>
  void Add(Text text) {
    FDigest.Add(text);
  }
  // Items begun so far; the open item's index is one less.
  uint64_t Items() const { return FItems; }
  // Whether the items ended so far settle what an earlier import counted; `atEnd` when the file
  // has no more items. Looks the file up in the ledger once its first item has ended.
  std::optional<TEarlierCount> Settle(bool atEnd);
  // Writes the items ended so far to the ledger (nothing before the first has ended).
  void Record() const;

 private:
  struct TItems {
    uint64_t Count = 0;
    uint64_t Digest = 0;
  };
  std::string Key() const;
  // The digest of the items ended so far.
  uint64_t EndedDigest() const { return FEndedAtState ? FDigest.Value() : FEnded.Digest; }
  static std::optional<TItems> ReadItems(std::string_view value);

  std::string FKeyStart;
  TContentDigest FDigest;
  uint64_t FItems = 0;
  bool FItemOpen = false;
  TItems FEnded;
  bool FEndedAtState = false;  // the items ended so far are all the digest holds (whole items)
  uint64_t FFirstItemDigest = 0;
  bool FLookedUp = false;
  std::optional<TItems> FRemembered;
};

}  // namespace lexovar
