// The in-memory word store: eleven protocol slots, each null or an account table; an account
// table maps account keys to word tables; a word table maps words to 32-bit counts.
// Every reader sees keys in ascending order of their UTF-16 code units (std::u16string's own
// order); lookups during counting do not pay for that order.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lexovar {

inline constexpr int ProtocolCount = 29;

// Equality by memcmp: char16_t's own comparison goes one unit at a time.
inline bool SameWord(std::u16string_view left, std::u16string_view right) {
  return left.size() == right.size() && std::memcmp(left.data(), right.data(), left.size() * sizeof(char16_t)) == 0;
}

// A text in a buffer of its own, which a file reader fills without clearing the memory first.
struct OwnedText {
  std::unique_ptr<char16_t[]> Units;
  size_t Length = 0;
};

class WordTable {
 public:
  WordTable();
  ~WordTable();
  WordTable(WordTable&&) noexcept;
  WordTable& operator=(WordTable&&) noexcept;

  // Adds one to the word's count (stopping at 2147483647); true when the word was absent and
  // now has the count 1.
  bool Add(std::u16string_view word);
  // A word with its hash, for adding one word to several tables at the cost of one hashing.
  struct THashedWord {
    std::u16string_view Text;
    uint32_t Hash;
  };
  static THashedWord Hashed(std::u16string_view word);
  bool Add(const THashedWord& word);
  // Stores the count under the word, replacing what it held. Words that arrive in ascending
  // order into a table that has not been searched yet are appended without hashing.
  void Set(std::u16string_view word, int32_t count);
  // Sets each word's count in turn, as Set does, at a lower cost per word when they come in
  // ascending order (the lines of a store file).
  struct TWordCount {
    std::u16string_view Word;
    int32_t Count;
  };
  void SetAll(const std::vector<TWordCount>& words);
  // Makes `text` the home of the table's words, so that words set as views into it are kept
  // where they lie, without a copy (a store file's text becomes its table). Only for an empty
  // table; returns the kept text.
  std::u16string_view AdoptText(OwnedText text);
  // The word's count, or null when absent. Valid until the table changes. Counts change only
  // through the calls here, so that the table knows whether it changed since its last save.
  const int32_t* Find(std::u16string_view word) const;
  // True when the word was there.
  bool Remove(std::u16string_view word);
  void Clear();
  size_t Size() const;
  bool Empty() const { return Size() == 0; }
  // The sum of the positive counts: how many words were written (no ordering work).
  int64_t WordsWritten() const;
  // Every word with its count, in ascending UTF-16 code-unit order. The views stay valid until
  // the table changes.
  std::vector<std::pair<std::u16string_view, int32_t>> InOrder() const;

  // Every call that changes the table moves its version on; a save notes the version it wrote,
  // so that a table that did not change since it was read or written is not written again.
  // A new table counts as changed: no file holds it yet.
  uint64_t Version() const;
  bool ChangedSinceSaved() const;
  // A number no other table, and no other state of this one, has had in this process: what is
  // computed from a table's words can be kept under it until the table changes.
  uint64_t Stamp() const;
  // The table as it was at `version` is what its file holds now.
  void NoteSaved(uint64_t version);
  // Makes the table due for the next save with nothing changed in it: its file holds more than
  // the table (damaged lines) and is to be written again, yet a save that finds the file written
  // by another program meanwhile has nothing of this table's own to add to it.
  void MarkChanged();

  // What changed since the table was last read or written, for a save that finds its file
  // written by another program meanwhile: words removed (each before any count added to the
  // same word), and each word's count added (negative when taken off). Nothing when unchanged.
  struct TChange {
    std::u16string_view Word;
    int64_t Delta;
    bool Removed;
  };
  void ForEachChangeSinceSaved(const std::function<void(const TChange&)>& visit) const;
  // Adds `delta` (negative takes off) to the word's count, up to 2147483647; a count that
  // reaches 0 or less removes the word.
  void AddCount(std::u16string_view word, int64_t delta);

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

// Account key -> word table, in key order. Node-based: references to a word table stay valid
// while the account exists.
using AccountTable = std::map<std::u16string, WordTable, std::less<>>;
using ProtocolSlots = std::array<std::unique_ptr<AccountTable>, ProtocolCount>;

// The process-wide store.
ProtocolSlots& ProtocolStores();
// Empties every slot (on quit, after the save).
void ReleaseStores();
// Moves on each time ReleaseStores lets the accounts go, the only way an account leaves the
// store: a word table found under the same number is still its account's.
uint64_t StoreGeneration();
// The slot's account table, created when null.
AccountTable& EnsureAccountTable(uint8_t protocol);
// The account's word table, creating the slot's table and the account where missing.
WordTable& EnsureAccount(uint8_t protocol, std::u16string_view accountKey);
// The account's word table or null.
WordTable* FindAccount(uint8_t protocol, std::u16string_view accountKey);

}  // namespace lexovar
