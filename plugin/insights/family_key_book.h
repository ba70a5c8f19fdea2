// The family keys of the words grouped so far in this process, so that a word is stemmed once
// however often the lists that hold it are grouped again (the windows group the total anew for
// every account and every change of a toggle). One book, for the grouping and Latin language asked
// last; it keeps the words in word order, each with its key and the place of that key among the
// book's keys, so that a list in word order (as the store gives them) is grouped by walking beside
// the book and ordering numbers instead of text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/insights/insights.h"
#include "plugin/insights/word_families.h"

namespace lexovar {

// A booked word: where it and its key are in the book's text, and the place of its key among the
// book's distinct keys (its rank; equal keys, equal ranks).
struct TBookEntry {
  uint32_t WordStart, WordLength, KeyStart, KeyLength;
  uint32_t Rank;
};

// Room the book keeps for ordering a list's words, so that its memory serves the next list (most
// likely as long) and is given back with the book's.
struct TOrderingRoom {
  // The booked words as (rank << 32 | index in the list): those in key order as the list came,
  // and the others.
  std::vector<uint64_t> Order, Strays, Sorted;
};

// What the book lends for one list while no other thread changes it.
class TBookedList {
 public:
  TBookedList(uint32_t ranks, const std::vector<uint32_t>& entryOfWord, const std::vector<TBookEntry>& entries,
              const std::shared_ptr<std::u16string>& text, TOrderingRoom& room)
      : FRanks(ranks), FEntryOfWord(entryOfWord), FEntries(entries), FText(text), FRoom(room) {}
  // How many distinct keys the book holds: every rank is below it.
  uint32_t Ranks() const { return FRanks; }
  // Whether the word at `index` in the list was counted (its count above 0) and so booked.
  bool Booked(uint32_t index) const { return FEntryOfWord[index] != UINT32_MAX; }
  // The rank and the key of a booked word of the list. The key is a view into Text(), which its
  // holders keep as it is: the book only appends to it in place or moves to a new text.
  uint32_t RankOf(uint32_t index) const { return FEntries[FEntryOfWord[index]].Rank; }
  std::u16string_view KeyOf(uint32_t index) const {
    const TBookEntry& entry = FEntries[FEntryOfWord[index]];
    return std::u16string_view(FText->data() + entry.KeyStart, entry.KeyLength);
  }
  std::shared_ptr<const std::u16string> Text() const { return FText; }
  // The booked words as (rank << 32 | the word's index in the list), in the order of their keys,
  // equal keys in the list's order; valid while the list is lent.
  const std::vector<uint64_t>& InKeyOrder() const;

 private:
  uint32_t FRanks;
  const std::vector<uint32_t>& FEntryOfWord;
  const std::vector<TBookEntry>& FEntries;
  const std::shared_ptr<std::u16string>& FText;
  TOrderingRoom& FRoom;
};

// The book holds at most this many words; past it lists with new words are grouped without it.
inline constexpr size_t KeyBookWords = 8'000'000;

// Calls `use` with the booked keys of the words of `words` whose count is above 0; the words the
// book lacks are keyed and added first. False, without calling `use`, when the words are not in
// strictly ascending order or the book cannot take them.
bool WithBookedKeys(const TWordCounts& words, TWordGrouping grouping, const std::string& latinLanguage,
                    const std::function<void(const TBookedList&)>& use);

// The first four units of a key in one number, in the order of the units: most comparisons of a
// sort of keys end there, without reaching the keys' text.
inline uint64_t KeyPrefix(std::u16string_view key) {
  uint64_t prefix = 0;
  for (size_t i = 0; i < 4; ++i) prefix = prefix << 16 | (i < key.size() ? key[i] : 0);
  return prefix;
}

// Empties the book and gives its memory back.
void ForgetBookedKeys();

}  // namespace lexovar
