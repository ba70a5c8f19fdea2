// The family keys of the words grouped so far in this process.
#include "plugin/insights/family_key_book.h"

#include <algorithm>
#include <array>
#include <limits>
#include <mutex>

namespace lexovar {

namespace {

constexpr uint32_t NoEntry = UINT32_MAX;  // a word not booked: its count is not above 0

class TKeyBook {
 public:
  bool Serves(TWordGrouping grouping, const std::string& latinLanguage) const {
    return grouping == FGrouping && latinLanguage == FLatinLanguage;
  }

  void Restart(TWordGrouping grouping, const std::string& latinLanguage) {
    FGrouping = grouping;
    FLatinLanguage = latinLanguage;
    std::u16string().swap(FText);
    std::vector<TEntry>().swap(FEntries);
    FRanks = 0;
  }

  // Each counted word's entry in `found` (one per word of the list), or false when the list is
  // not in strictly ascending order; `missing` receives the words the book lacks.
  bool Look(const TWordCounts& words, std::vector<uint32_t>& found, std::vector<uint32_t>& missing) const {
    found.assign(words.size(), NoEntry);
    missing.clear();
    size_t next = 0;
    std::u16string_view previous;
    bool first = true, previousMissing = false;
    for (size_t i = 0; i < words.size(); ++i) {
      const auto& [word, count] = words[i];
      if (count <= 0) continue;
      // The book's next word, right after the word found last: the list goes on in word order, and
      // when it holds the same words as the book (the total grouped again) one comparison does.
      const bool atNext = next < FEntries.size() && Same(WordOf(FEntries[next]), word);
      if (!first && (!atNext || previousMissing) && !(previous < word)) return false;
      first = false;
      previous = word;
      if (!atNext) next = Seek(word, next);
      previousMissing = !atNext && !(next < FEntries.size() && Same(WordOf(FEntries[next]), word));
      if (previousMissing) {
        missing.push_back(static_cast<uint32_t>(i));
      } else {
        found[i] = static_cast<uint32_t>(next++);
      }
    }
    return true;
  }

  TBookedList Lend(const std::vector<uint32_t>& found) const { return TBookedList(FText, FEntries, FRanks, found); }

  bool HasRoomFor(size_t words) const { return FEntries.size() + words <= KeyBookWords; }

  // Adds the words `missing` names (ascending, none of them booked) with their keys; false when
  // their text would outgrow the book.
  bool Add(const TWordCounts& words, const std::vector<uint32_t>& missing) {
    TFamilyKeys keyer(FGrouping, FLatinLanguage);
    std::vector<TEntry> added;
    added.reserve(missing.size());
    for (const uint32_t i : missing) {
      const std::u16string_view word = words[i].first;
      TEntry entry{};
      entry.WordStart = static_cast<uint32_t>(FText.size());
      entry.WordLength = static_cast<uint32_t>(word.size());
      FText += word;
      entry.KeyStart = static_cast<uint32_t>(FText.size());
      keyer.AppendKey(word, FText);
      entry.KeyLength = static_cast<uint32_t>(FText.size() - entry.KeyStart);
      added.push_back(entry);
      if (FText.size() > std::numeric_limits<uint32_t>::max() / 2) return false;
    }
    std::vector<TEntry> merged;
    merged.reserve(FEntries.size() + added.size());
    std::merge(FEntries.begin(), FEntries.end(), added.begin(), added.end(), std::back_inserter(merged),
               [this](const TEntry& a, const TEntry& b) { return WordOf(a) < WordOf(b); });
    // Ranked before it takes the place of the entries, so that a failure leaves the book as it was.
    Rank(merged);
    FEntries = std::move(merged);
    return true;
  }

 private:
  using TEntry = TBookEntry;

  // Words are short: a loop ends sooner than a call to memcmp.
  static bool Same(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

  std::u16string_view WordOf(const TEntry& entry) const {
    return std::u16string_view(FText).substr(entry.WordStart, entry.WordLength);
  }
  std::u16string_view KeyOf(const TEntry& entry) const {
    return std::u16string_view(FText).substr(entry.KeyStart, entry.KeyLength);
  }

  // The first entry from `from` on whose word is not below `word`: the lists come in word order,
  // so the step doubles from the last place found before the search narrows.
  size_t Seek(std::u16string_view word, size_t from) const {
    if (from >= FEntries.size() || !(WordOf(FEntries[from]) < word)) return from;
    size_t low = from, step = 1;
    while (low + step < FEntries.size() && WordOf(FEntries[low + step]) < word) {
      low += step;
      step *= 2;
    }
    const auto begin = FEntries.begin() + static_cast<std::ptrdiff_t>(low);
    const auto end = FEntries.begin() + static_cast<std::ptrdiff_t>(std::min(low + step + 1, FEntries.size()));
    return static_cast<size_t>(
        std::lower_bound(begin, end, word, [this](const TEntry& entry, std::u16string_view wanted) { return WordOf(entry) < wanted; }) -
        FEntries.begin());
  }

  // Gives every entry the place of its key among the distinct keys.
  void Rank(std::vector<TEntry>& entries) {
    struct Keyed {
      uint64_t Prefix;
      uint32_t Entry;
    };
    std::vector<Keyed> order(entries.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = {KeyPrefix(KeyOf(entries[i])), i};
    std::sort(order.begin(), order.end(), [&](const Keyed& a, const Keyed& b) {
      return a.Prefix != b.Prefix ? a.Prefix < b.Prefix : KeyOf(entries[a.Entry]) < KeyOf(entries[b.Entry]);
    });
    uint32_t rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      if (i > 0 && KeyOf(entries[order[i].Entry]) != KeyOf(entries[order[i - 1].Entry])) ++rank;
      entries[order[i].Entry].Rank = rank;
    }
    FRanks = order.empty() ? 0 : rank + 1;
  }

  TWordGrouping FGrouping;
  std::string FLatinLanguage;
  std::u16string FText;           // each booked word followed by its key
  std::vector<TEntry> FEntries;   // in word order
  uint32_t FRanks = 0;            // the distinct keys
};

std::mutex BookLock;
TKeyBook& Book() {
  static TKeyBook book;
  return book;
}

}  // namespace

// A radix sort of (rank, index) by twelve bits of the rank at a time; none when the list's words
// come in the order of their keys already (one case shape, case grouping alone).
void TBookedList::InKeyOrder(std::vector<uint64_t>& order) const {
  constexpr int Bits = 12;
  constexpr uint64_t Mask = (1u << Bits) - 1;
  order.clear();
  order.reserve(FEntryOfWord.size());
  bool inOrder = true;
  for (uint32_t i = 0; i < FEntryOfWord.size(); ++i) {
    if (!Booked(i)) continue;
    const uint64_t entry = uint64_t{RankOf(i)} << 32 | i;
    inOrder = inOrder && (order.empty() || order.back() < entry);
    order.push_back(entry);
  }
  if (inOrder) return;
  thread_local std::vector<uint64_t> sorted;
  sorted.resize(order.size());
  for (int shift = 32; shift < 64 && (shift == 32 || (FRanks >> (shift - 32)) != 0); shift += Bits) {
    std::array<size_t, Mask + 2> start{};
    for (const uint64_t entry : order) ++start[(entry >> shift & Mask) + 1];
    for (size_t digit = 1; digit < start.size(); ++digit) start[digit] += start[digit - 1];
    for (const uint64_t entry : order) sorted[start[entry >> shift & Mask]++] = entry;
    order.swap(sorted);
  }
}

bool WithBookedKeys(const TWordCounts& words, TWordGrouping grouping, const std::string& latinLanguage,
                    const std::function<void(const TBookedList&)>& use) {
  const std::lock_guard lock(BookLock);
  TKeyBook& book = Book();
  if (!book.Serves(grouping, latinLanguage)) book.Restart(grouping, latinLanguage);
  // Kept for the process: the lists grouped next are most likely as long.
  static std::vector<uint32_t> found, missing;
  if (!book.Look(words, found, missing)) return false;
  if (!missing.empty()) {
    // A full book makes room for the list at hand: the lists grouped next are most likely its own.
    if (!book.HasRoomFor(missing.size())) {
      book.Restart(grouping, latinLanguage);
      book.Look(words, found, missing);
      if (!book.HasRoomFor(missing.size())) return false;
    }
    if (!book.Add(words, missing)) {
      // The words' text outgrew the book: what went in has no entries, so it starts afresh.
      book.Restart(grouping, latinLanguage);
      return false;
    }
    book.Look(words, found, missing);
  }
  use(book.Lend(found));
  return true;
}

void ForgetBookedKeys() {
  const std::lock_guard lock(BookLock);
  Book().Restart({}, {});
}

}  // namespace lexovar
